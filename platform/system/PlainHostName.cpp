/*
 * Checks a host name against ASCII letters, digits, dots and hyphens, refusing empty text and a
 * leading hyphen.
 */
#include "platform/system/PlainHostName.h"

#include <algorithm>

namespace harlune::platform {

bool IsPlainHostName(const std::string& host) {
  if (host.empty() || host.front() == '-') return false;
  return std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
  });
}

}  // namespace harlune::platform
