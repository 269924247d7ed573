#include "platform/system/Secret.h"

#include <openssl/crypto.h>

#include <cctype>

namespace harlune::platform {

void WipeSecret(std::string& secret) {
  OPENSSL_cleanse(secret.data(), secret.size());
  secret.clear();
}

namespace {

bool IsWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

}  // namespace

void HideSecret(std::string& text, const std::string& secret) {
  if (secret.empty()) return;
  for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 1)) {
    const auto end = at + secret.size();
    // Only where it stands as a word: a short secret also hides inside other words.
    const bool standsAlone = (at == 0 || !IsWordCharacter(text[at - 1]) || !IsWordCharacter(secret.front())) &&
                             (end == text.size() || !IsWordCharacter(text[end]) || !IsWordCharacter(secret.back()));
    if (!standsAlone) continue;
    text.replace(at, secret.size(), "***");
    at += 2;
  }
}

}  // namespace harlune::platform
