#include "console/core/OneLineText.h"

#include <cstdint>

namespace harlune::core {

namespace {

constexpr char kHex[] = "0123456789abcdef";

bool Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the valid UTF-8 character at the start of text (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF); 0 when the first byte does not start one.
std::size_t CharacterLength(std::string_view text) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (!Continuation(at(i))) return 0;
  return length;
}

char32_t CodePoint(std::string_view character) {
  const auto at = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(character[i])); };
  switch (character.size()) {
    case 1:
      return at(0);
    case 2:
      return ((at(0) & 0x1F) << 6) | (at(1) & 0x3F);
    case 3:
      return ((at(0) & 0x0F) << 12) | ((at(1) & 0x3F) << 6) | (at(2) & 0x3F);
    default:
      return ((at(0) & 0x07) << 18) | ((at(1) & 0x3F) << 12) | ((at(2) & 0x3F) << 6) | (at(3) & 0x3F);
  }
}

// C1 controls, line and paragraph separators, and the marks that change the text's direction.
bool EscapedAsCodePoint(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

void AppendByteEscape(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

void AppendEscaped(std::string& out, std::string_view character) {
  if (character.size() == 1) {
    const auto byte = static_cast<unsigned char>(character[0]);
    if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte >= 0x7F) {  // a control, DEL, or a byte of no valid character
      AppendByteEscape(out, byte);
    } else {
      out += character;
    }
    return;
  }
  const char32_t c = CodePoint(character);
  if (!EscapedAsCodePoint(c)) {
    out += character;
    return;
  }
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0x0F];
}

// Calls each(character) for every character of the text, an invalid byte as one character of its
// own, until each returns false.
template <typename Each>
void ForEachCharacter(std::string_view text, Each each) {
  while (!text.empty()) {
    const std::size_t length = CharacterLength(text);
    const std::string_view character = text.substr(0, length == 0 ? 1 : length);
    if (!each(character)) return;
    text.remove_prefix(character.size());
  }
}

}  // namespace

std::string OneLine(std::string_view text, std::size_t maxChars) {
  std::string line;
  std::size_t kept = 0;
  bool cut = false;
  ForEachCharacter(text, [&](std::string_view character) {
    if (kept == maxChars) {
      cut = true;
      return false;
    }
    ++kept;
    AppendEscaped(line, character);
    return true;
  });
  if (cut) line += "...";
  return line;
}

std::string FirstCharacters(std::string_view text, std::size_t count) {
  std::size_t bytes = 0, kept = 0;
  ForEachCharacter(text, [&](std::string_view character) {
    if (kept == count) return false;
    ++kept;
    bytes += character.size();
    return true;
  });
  return std::string(text.substr(0, bytes));
}

}  // namespace harlune::core
