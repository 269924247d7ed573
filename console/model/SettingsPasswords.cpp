/*
 * Writes every non-empty password in the protected form, and reads all three stored forms:
 * protected, legacy Base64 and legacy plain.
 */
#include "console/model/SettingsPasswords.h"

#include "console/model/Base64.h"

namespace harlune::model {

std::string ProtectPassword(const platform::DataProtection& protection, std::string_view password) {
  if (password.empty()) return {};
  return std::string(kProtectedPasswordPrefix) + Base64EncodeString(protection.Protect(password));
}

std::optional<std::string> ReadStoredPassword(const platform::DataProtection& protection, std::string_view stored,
                                              LegacyPasswordForm legacyForm) {
  // The prefix is checked before the legacy form, so a legacy value that begins with it is treated
  // as protected.
  if (stored.starts_with(kProtectedPasswordPrefix)) {
    return protection.Unprotect(Base64DecodeString(stored.substr(kProtectedPasswordPrefix.size())));
  }
  if (legacyForm == LegacyPasswordForm::Base64) return Base64DecodeString(stored);
  return std::string(stored);
}

}  // namespace harlune::model
