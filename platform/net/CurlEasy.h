#pragma once

#include <memory>

#include "platform/net/CurlLibrary.h"

namespace harlune::platform {

struct CurlEasyDeleter {
  void operator()(CURL* handle) const { LoadCurlLibrary().easyCleanup(handle); }
};
using CurlEasyHandle = std::unique_ptr<CURL, CurlEasyDeleter>;

// A new libcurl transfer handle, with libcurl loaded and its global set-up done once per process
// before the first one. Raises std::runtime_error when libcurl cannot be loaded; empty when it
// cannot be set up, and the caller raises its own error then.
CurlEasyHandle NewCurlEasyHandle();

}  // namespace harlune::platform
