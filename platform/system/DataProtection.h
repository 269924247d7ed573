#pragma once
// Per-user data protection: values sealed with AES-256-GCM under a 32-byte key that only the
// user can read. The key file is created on first use (mode 0600, in a folder of mode 0700);
// a key file that is not a regular file, belongs to another user or can be read by group or
// others is refused with an error.
//
// Sealed form: 12-byte nonce | ciphertext | 16-byte tag.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace harlune::platform {

class DataProtection {
 public:
  explicit DataProtection(std::filesystem::path keyFile);

  // Seals the bytes; creates the key file when it does not exist yet.
  std::string Protect(std::string_view plain) const;
  // Opens sealed bytes; nothing when there is no key yet or the value was not sealed with this
  // key or was altered. Raises when the key file is unsafe or unreadable.
  std::optional<std::string> Unprotect(std::string_view sealed) const;

  const std::filesystem::path& KeyFile() const { return keyFile_; }

 private:
  std::filesystem::path keyFile_;
};

}  // namespace harlune::platform
