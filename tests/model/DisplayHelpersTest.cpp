/*
 * Checks the mapping between drive numbers 1 to 26 and letters. Numbers give upper-case 'A' to 'Z'
 * and '0' for anything else. A single lower-case letter maps back to its number, and any other
 * text gives 99.
 */
#include <gtest/gtest.h>

#include "console/model/DisplayHelpers.h"

using namespace harlune::model;

TEST(DriveLetters, NumberToLetter) {
  const struct {
    int number;
    char letter;
  } cases[] = {{1, 'A'}, {2, 'B'}, {3, 'C'}, {26, 'Z'}, {0, '0'}, {27, '0'}, {-1, '0'}, {255, '0'}, {99, '0'}};
  for (const auto& c : cases) EXPECT_EQ(DriveNumberToLetter(c.number), c.letter) << c.number;
}

TEST(DriveLetters, LetterToNumber) {
  const struct {
    const char* letter;
    int number;
  } cases[] = {{"a", 1}, {"b", 2}, {"c", 3}, {"z", 26}, {"C", 99}, {"cd", 99}, {"", 99}, {"1", 99}, {" c", 99},
               {"{", 99}, {"`", 99}};
  for (const auto& c : cases) EXPECT_EQ(DriveLetterToNumber(c.letter), c.number) << c.letter;
}

TEST(DriveLetters, EveryNumberRoundTripsThroughItsLowerCaseLetter) {
  for (int n = 1; n <= 26; ++n) {
    // The letter is shifted to lower case because the reverse mapping refuses upper case, as the
    // "C" case shows.
    const char lower = static_cast<char>(DriveNumberToLetter(n) - 'A' + 'a');
    EXPECT_EQ(DriveLetterToNumber(std::string(1, lower)), n);
  }
}
