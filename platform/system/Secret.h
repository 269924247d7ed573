#pragma once

#include <string>

namespace harlune::platform {

// Overwrites a secret's characters before the text is released.
void WipeSecret(std::string& secret);

// Replaces every occurrence of secret in text with "***", also inside a longer word, so that a
// tool's output that echoes it never shows it (a short secret hides parts of other words too).
void HideSecret(std::string& text, const std::string& secret);

// A secret text that is overwritten when it goes out of scope, however the scope is left.
class TSecretText {
 public:
  explicit TSecretText(std::string text = {}) : Text(std::move(text)) {}
  ~TSecretText() { WipeSecret(Text); }
  TSecretText(const TSecretText&) = delete;
  TSecretText& operator=(const TSecretText&) = delete;
  std::string Text;
};

}  // namespace harlune::platform
