/*
 * Wipes secrets from memory and masks their occurrences in tool output.
 */
#include "platform/system/Secret.h"

#include <openssl/crypto.h>

namespace harlune::platform {

void WipeSecret(std::string& secret) {
  OPENSSL_cleanse(secret.data(), secret.size());
  secret.clear();
}

void HideSecret(std::string& text, const std::string& secret) {
  if (secret.empty()) return;
  // Searching again from just past the inserted "***" skips it: text "a=pw pw" with secret "pw"
  // gives "a=*** ***".
  for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3)) {
    text.replace(at, secret.size(), "***");
  }
}

}  // namespace harlune::platform
