#include "platform/net/HttpGet.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "platform/net/AsciiHostName.h"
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
  // libcurl converts a host name with non-ASCII letters only where the process's locale is UTF-8.
  std::string asciiUrl;
  try {
    asciiUrl = UrlWithAsciiHost(url);
  } catch (const std::invalid_argument& badHost) {
    status.text = badHost.what();
    return status;
  }
  CURL* handle = curl.get();
  libcurl.easySetopt(handle, CURLOPT_URL, asciiUrl.c_str());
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

// The user information ends at the last "@" before the host. Where the authority (up to the
// first "/", "?" or "#") holds none, a ":" in it may be a password's, cut short by one of those
// characters typed unencoded ("user:pa/ss@host"), which no parser takes apart the same way:
// then everything up to the last "@" of the address counts as user information. The log
// hides too much of an odd address rather than a password.
std::string UrlWithoutCredentials(const std::string& url) {
  const auto schemeEnd = url.find("://");
  const std::size_t authorityStart = schemeEnd == std::string::npos ? 0 : schemeEnd + 3;
  const auto authorityEnd = std::min(url.find_first_of("/?#", authorityStart), url.size());
  const std::string_view authority = std::string_view(url).substr(authorityStart, authorityEnd - authorityStart);
  const bool mayHoldPassword = authority.find_first_of("@:") != std::string_view::npos;
  const auto at = mayHoldPassword && authority.find('@') == std::string_view::npos ? url.rfind('@')
                                                                                   : url.rfind('@', authorityEnd);
  if (at == std::string::npos || at < authorityStart) return url;
  return url.substr(0, authorityStart) + url.substr(at + 1);
}

}  // namespace harlune::platform
