#pragma once
// Base64 with the standard alphabet and "=" padding, no line breaks.
// The decoder reads whole groups of four characters and ignores what follows the last whole group;
// a "=" in place 3 or 4 of a group is padding of that group only, and decoding goes on after it.
// Characters outside the alphabet count as the value 0 (only texts our encoder wrote are decoded).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace harlune::model {

// Writes 4 * ((count + 2) / 3) characters into output and returns that number.
std::size_t Base64EncodeBuffer(const uint8_t* source, std::size_t count, char* output);
std::string Base64EncodeString(std::string_view text);

// Writes at most 3 * (count / 4) bytes into output and returns the number written.
std::size_t Base64DecodeBuffer(const char* source, std::size_t count, uint8_t* output);
std::string Base64DecodeString(std::string_view text);

}  // namespace harlune::model
