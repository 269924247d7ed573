/*
 * Turns an errno value into the system's message text through std::system_category.
 */
#include "platform/system/SystemError.h"

#include <system_error>

namespace harlune::platform {

std::string SystemErrorText(int errorNumber) { return std::system_category().message(errorNumber); }

}  // namespace harlune::platform
