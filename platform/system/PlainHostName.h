#pragma once

#include <string>

namespace harlune::platform {

// A plain host name or address: letters, digits, dots and hyphens, not empty and not starting
// with a hyphen (so that it can never be taken for an option of an outside program).
bool IsPlainHostName(const std::string& host);

}  // namespace harlune::platform
