#pragma once

#include <string>

namespace harlune::platform {

// This PC's name as the console and agents use it: the host name up to its first dot, in upper
// case, whole (never cut: two PCs whose names share a beginning stay two names). The empty text
// when the host name cannot be read.
std::string GetThisComputerName();

// The computer name that a host name gives by the rule above.
std::string ComputerNameFromHostName(std::string hostName);

}  // namespace harlune::platform
