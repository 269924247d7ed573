/*
 * Encodes bytes into Base64 text and decodes it back. Each direction has a buffer form that writes
 * into the caller's storage and a string form that sizes a string for the most output, fills it
 * through the buffer form and trims it to the count written. The encoder turns three bytes into
 * four characters and pads the last group; the decoder maps each character through SixBits and
 * stops writing a group's bytes at its padding.
 */
#include "console/model/Base64.h"

namespace harlune::model {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';

// Any character outside the alphabet, '=' included, gives 0, so padding adds no bits to the
// decoded bytes.
uint8_t SixBits(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 26);
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0' + 52);
  if (c == '+') return 62;
  if (c == '/') return 63;
  return 0;
}

}  // namespace

std::size_t Base64EncodeBuffer(const uint8_t* source, std::size_t count, char* output) {
  char* out = output;
  std::size_t i = 0;
  // Each whole group of three bytes gives four characters of six bits each.
  for (; i + 3 <= count; i += 3) {
    const uint8_t b1 = source[i], b2 = source[i + 1], b3 = source[i + 2];
    *out++ = kAlphabet[b1 >> 2];
    *out++ = kAlphabet[((b1 & 0x03) << 4) | (b2 >> 4)];
    *out++ = kAlphabet[((b2 & 0x0F) << 2) | (b3 >> 6)];
    *out++ = kAlphabet[b3 & 0x3F];
  }
  // One byte left gives two characters and two pads; two bytes left give three characters and one
  // pad. For example, 'M' (0x4D) encodes as 'TQ=='.
  const std::size_t left = count - i;
  if (left == 1) {
    const uint8_t b1 = source[i];
    *out++ = kAlphabet[b1 >> 2];
    *out++ = kAlphabet[(b1 & 0x03) << 4];
    *out++ = kPad;
    *out++ = kPad;
  } else if (left == 2) {
    const uint8_t b1 = source[i], b2 = source[i + 1];
    *out++ = kAlphabet[b1 >> 2];
    *out++ = kAlphabet[((b1 & 0x03) << 4) | (b2 >> 4)];
    *out++ = kAlphabet[(b2 & 0x0F) << 2];
    *out++ = kPad;
  }
  return static_cast<std::size_t>(out - output);
}

std::string Base64EncodeString(std::string_view text) {
  // (size + 2) / 3 rounds up to whole groups: 5 bytes need 2 groups, which is 8 characters.
  std::string result(4 * ((text.size() + 2) / 3), '\0');
  const std::size_t written =
      Base64EncodeBuffer(reinterpret_cast<const uint8_t*>(text.data()), text.size(), result.data());
  result.resize(written);
  return result;
}

std::size_t Base64DecodeBuffer(const char* source, std::size_t count, uint8_t* output) {
  uint8_t* out = output;
  for (std::size_t group = 0; group < count / 4; ++group) {
    const char* c = source + group * 4;
    const uint8_t v1 = SixBits(c[0]), v2 = SixBits(c[1]), v3 = SixBits(c[2]), v4 = SixBits(c[3]);
    *out++ = static_cast<uint8_t>((v1 << 2) | (v2 >> 4));
    // A pad in place 3 means the group held one byte, and a pad in place 4 means it held two;
    // continue moves on to the next group rather than ending the decode.
    if (c[2] == kPad) continue;
    *out++ = static_cast<uint8_t>(((v2 & 0x0F) << 4) | (v3 >> 2));
    if (c[3] == kPad) continue;
    *out++ = static_cast<uint8_t>(((v3 & 0x03) << 6) | v4);
  }
  return static_cast<std::size_t>(out - output);
}

std::string Base64DecodeString(std::string_view text) {
  // Three bytes per whole group is the most the decoder writes; characters after the last whole
  // group are never read.
  std::string result(3 * (text.size() / 4), '\0');
  const std::size_t written =
      Base64DecodeBuffer(text.data(), text.size(), reinterpret_cast<uint8_t*>(result.data()));
  result.resize(written);
  return result;
}

}  // namespace harlune::model
