#include "platform/net/HttpGet.h"

#include <curl/curl.h>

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
  HttpStatus status;
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &OnHeaderLine);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &status.text);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &DropBody);
  const CURLcode outcome = curl_easy_perform(handle);
  if (outcome != CURLE_OK) {
    status.code = 0;
    status.text = curl_easy_strerror(outcome);
    return status;
  }
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status.code);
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
