#pragma once
// Drive numbers (1 = A to 26 = Z) and their letters.

#include <cstdint>
#include <string_view>

namespace harlune::model {

inline constexpr int32_t kNoDriveNumber = 99;

// 1..26 give 'A'..'Z'; every other number gives '0'.
char DriveNumberToLetter(int32_t number);
// Exactly one lower-case letter 'a'..'z' gives 1..26; anything else gives 99.
int32_t DriveLetterToNumber(std::string_view letter);

}  // namespace harlune::model
