#pragma once

#include <string>

namespace harlune::platform {

// The operating system's message for an error number.
std::string SystemErrorText(int errorNumber);

}  // namespace harlune::platform
