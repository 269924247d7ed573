#pragma once

#include <curl/curl.h>

#include <memory>

namespace harlune::platform {

struct CurlEasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlEasyHandle = std::unique_ptr<CURL, CurlEasyDeleter>;

// A new libcurl transfer handle, with libcurl's global set-up done once per process before the
// first one. Empty when libcurl cannot be set up; the caller raises its own error then.
CurlEasyHandle NewCurlEasyHandle();

}  // namespace harlune::platform
