/*
 * Makes libcurl transfer handles, doing libcurl's global set-up once per process before the first.
 */
#include "platform/net/CurlEasy.h"

namespace harlune::platform {

CurlEasyHandle NewCurlEasyHandle() {
  const CurlLibrary& curl = LoadCurlLibrary();
  // The static runs set-up once, so a failed set-up is never retried and every later call returns
  // empty.
  static const bool initialised = curl.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised) return nullptr;
  return CurlEasyHandle(curl.easyInit());
}

}  // namespace harlune::platform
