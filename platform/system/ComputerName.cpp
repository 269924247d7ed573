/*
 * Turns the host name into the computer name: the part before the first dot, upper-cased byte by
 * byte.
 */
#include "platform/system/ComputerName.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace harlune::platform {

std::string ComputerNameFromHostName(std::string hostName) {
  // find gives npos when there is no dot, so min keeps the whole name.
  hostName.resize(std::min(hostName.find('.'), hostName.size()));
  std::transform(hostName.begin(), hostName.end(), hostName.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return hostName;
}

std::string GetThisComputerName() {
  std::array<char, 256> buffer{};  // a host name has at most 64 characters on Linux
  // One byte is held back, so the zero-filled buffer stays terminated even when a long name is
  // cut.
  if (::gethostname(buffer.data(), buffer.size() - 1) != 0) return {};
  return ComputerNameFromHostName(buffer.data());
}

}  // namespace harlune::platform
