#include "platform/net/CurlEasy.h"

namespace harlune::platform {

CurlEasyHandle NewCurlEasyHandle() {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised) return nullptr;
  return CurlEasyHandle(curl_easy_init());
}

}  // namespace harlune::platform
