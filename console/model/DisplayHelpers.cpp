/*
 * Converts drive numbers 1 to 26 into the letters 'A' to 'Z', and single lower-case letters back
 * into numbers.
 */
#include "console/model/DisplayHelpers.h"

namespace harlune::model {

char DriveNumberToLetter(int32_t number) {
  if (number < 1 || number > 26) return '0';
  return static_cast<char>('A' + number - 1);
}

int32_t DriveLetterToNumber(std::string_view letter) {
  if (letter.size() != 1 || letter[0] < 'a' || letter[0] > 'z') return kNoDriveNumber;
  return letter[0] - 'a' + 1;
}

}  // namespace harlune::model
