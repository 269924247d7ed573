#include "platform/system/ComputerName.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace harlune::platform {

namespace {
constexpr std::size_t kMaxComputerNameLength = 15;
}

std::string ComputerNameFromHostName(std::string hostName) {
  hostName.resize(std::min({hostName.find('.'), hostName.size(), kMaxComputerNameLength}));
  std::transform(hostName.begin(), hostName.end(), hostName.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return hostName;
}

std::string GetThisComputerName() {
  std::array<char, 256> buffer{};
  if (::gethostname(buffer.data(), buffer.size() - 1) != 0) return {};
  return ComputerNameFromHostName(buffer.data());
}

}  // namespace harlune::platform
