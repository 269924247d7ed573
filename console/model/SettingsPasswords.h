#pragma once
// How the settings file keeps a password. A protected value is "enc1:" followed by the Base64 text
// of the sealed bytes (see platform/system/DataProtection.h); an empty password is the empty text.
// Files of older versions hold the database password as it stands and the mail password as the
// Base64 text of it; such values are still read, and the next write protects them.

#include <optional>
#include <string>
#include <string_view>

#include "platform/system/DataProtection.h"

namespace harlune::model {

inline constexpr std::string_view kProtectedPasswordPrefix = "enc1:";

// The older form in which a password without the protected prefix is read.
enum class LegacyPasswordForm { Plain, Base64 };

std::string ProtectPassword(const platform::DataProtection& protection, std::string_view password);

// The password a stored value holds; nothing when the value carries the protected prefix but
// cannot be opened (altered, or sealed with another key): such a value is never taken as a password.
std::optional<std::string> ReadStoredPassword(const platform::DataProtection& protection, std::string_view stored,
                                              LegacyPasswordForm legacyForm);

}  // namespace harlune::model
