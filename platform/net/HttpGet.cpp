#include "platform/net/HttpGet.h"

#include <memory>
#include <stdexcept>
#include <string_view>

#include "platform/net/CurlEasy.h"

namespace harlune::platform {

namespace {

std::string_view TrimLineEnd(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  return text;
}

// Keeps the reason text of the last status line ("HTTP/1.1 404 Not Found" gives "Not Found").
size_t OnHeaderLine(char* data, size_t size, size_t count, void* target) {
  const size_t length = size * count;
  const std::string_view line = TrimLineEnd(std::string_view(data, length));
  if (line.starts_with("HTTP/")) {
    auto& statusText = *static_cast<std::string*>(target);
    const auto codeStart = line.find(' ');
    const auto textStart = codeStart == std::string_view::npos ? codeStart : line.find(' ', codeStart + 1);
    statusText = textStart == std::string_view::npos ? std::string() : std::string(line.substr(textStart + 1));
  }
  return length;
}

size_t DropBody(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

HttpStatus HttpGet(const std::string& url, std::chrono::milliseconds timeout) {
  const CurlEasyHandle curl = NewCurlEasyHandle();
  if (!curl) throw std::runtime_error("Unable to create an HTTP client");
  const CurlLibrary& libcurl = LoadCurlLibrary();
  HttpStatus status;
  CURL* handle = curl.get();
  libcurl.easySetopt(handle, CURLOPT_URL, url.c_str());
  libcurl.easySetopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  libcurl.easySetopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  libcurl.easySetopt(handle, CURLOPT_NOSIGNAL, 1L);
  libcurl.easySetopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  libcurl.easySetopt(handle, CURLOPT_HEADERFUNCTION, &OnHeaderLine);
  libcurl.easySetopt(handle, CURLOPT_HEADERDATA, &status.text);
  libcurl.easySetopt(handle, CURLOPT_WRITEFUNCTION, &DropBody);
  const CURLcode outcome = libcurl.easyPerform(handle);
  // A status line that arrived counts, also when the transfer failed after it (a body cut
  // short, a time-out while the body came).
  libcurl.easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &status.code);
  if (status.code == 0) status.text = libcurl.easyStrerror(outcome);
  return status;
}

std::string UrlWithoutCredentials(const std::string& url) {
  const auto schemeEnd = url.find("://");
  const std::size_t authorityStart = schemeEnd == std::string::npos ? 0 : schemeEnd + 3;
  const auto authorityEnd = url.find_first_of("/?#", authorityStart);
  const auto at = url.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd);
  if (at == std::string::npos || at < authorityStart) return url;
  return url.substr(0, authorityStart) + url.substr(at + 1);
}

}  // namespace harlune::platform
