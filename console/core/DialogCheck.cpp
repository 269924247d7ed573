/*
 * Trims field texts at both ends and lower-cases ASCII letters only, leaving every other byte
 * untouched.
 */
#include "console/core/DialogCheck.h"

namespace harlune::core {

namespace {

// Every byte up to the space, control characters included, is trimmed. The cast keeps bytes above
// 127 from counting as trimmed.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

std::string TrimField(std::string_view text) {
  while (!text.empty() && IsTrimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsTrimmed(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string LowerAsciiLetters(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

}  // namespace harlune::core
