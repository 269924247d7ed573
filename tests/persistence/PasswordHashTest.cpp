// The stored form of user passwords: its shape, fresh salts, matches in both forms.

#include <gtest/gtest.h>

#include <regex>

#include "console/model/PasswordHash.h"

namespace harlune::testing {
namespace {

using model::CheckUserPassword;
using model::HashUserPassword;
using model::IsStoredPasswordForm;
using model::TPasswordMatch;

// A small count keeps the tests fast. 1000 is accepted, while 999 and 1500 are refused below.
constexpr int32_t kFastIterations = 1000;

TEST(PasswordHash, TheStoredFormHasOneShapeThatFitsTheColumn) {
  // The stored form is "$p$" followed by 26 base64 characters, 29 in all, which fits within 30.
  const std::regex shape(R"(\$p\$[A-Za-z0-9+/]{26})");
  for (const std::string password : {"", "a", "correct horse battery staple", "ünïcødé", "abcdefghijklmnopqrstuvwxyz0123"}) {
    const std::string stored = HashUserPassword(password, kFastIterations);
    EXPECT_EQ(stored.size(), model::kStoredPasswordLength);
    EXPECT_LE(stored.size(), 30u);
    EXPECT_TRUE(std::regex_match(stored, shape)) << stored;
    EXPECT_TRUE(IsStoredPasswordForm(stored));
    if (password.size() > 2) {
      // The password never appears in the stored form. One- and two-character passwords are
      // skipped because they could occur in the encoded text by chance.
      EXPECT_EQ(stored.find(password), std::string::npos);
    }
  }
}

TEST(PasswordHash, SettingThePasswordTwiceGivesTwoFormsThatBothMatch) {
  const std::string first = HashUserPassword("Secret1", kFastIterations);
  const std::string second = HashUserPassword("Secret1", kFastIterations);
  // Each call draws a fresh salt, so the same password gives different stored forms.
  EXPECT_NE(first, second);
  EXPECT_EQ(CheckUserPassword("Secret1", first), TPasswordMatch::Match);
  EXPECT_EQ(CheckUserPassword("Secret1", second), TPasswordMatch::Match);
}

TEST(PasswordHash, ChecksAgainstBothStoredForms) {
  const std::string hashed = HashUserPassword("Secret1", kFastIterations);
  struct Case {
    const char* typed;
    std::string stored;
    TPasswordMatch expected;
  } cases[] = {
      {"Secret1", hashed, TPasswordMatch::Match},
      {"secret1", hashed, TPasswordMatch::NoMatch},
      {"Secret", hashed, TPasswordMatch::NoMatch},
      {"", hashed, TPasswordMatch::NoMatch},
      {"Secret1", "Secret1", TPasswordMatch::MatchPlain},
      {"secret1", "Secret1", TPasswordMatch::NoMatch},
      {"Secret1 ", "Secret1", TPasswordMatch::NoMatch},
      {"", "", TPasswordMatch::NoMatch},
      {"x", "", TPasswordMatch::NoMatch},
      // A plain value that only looks like the stored form is compared as a plain value.
      {"$p$short", "$p$short", TPasswordMatch::MatchPlain},
      {"$p$AA!!!!!!!!!!!!!!!!!!!!!!!!", "$p$AA!!!!!!!!!!!!!!!!!!!!!!!!", TPasswordMatch::MatchPlain},
  };
  // A plain stored value must match exactly, including case and trailing spaces. An empty stored
  // value matches nothing, not even an empty entry.
  for (const Case& c : cases) {
    EXPECT_EQ(CheckUserPassword(c.typed, c.stored), c.expected) << "typed \"" << c.typed << "\"";
  }
}

TEST(PasswordHash, AChangedDigestOrSaltNoLongerMatches) {
  const std::string hashed = HashUserPassword("Secret1", kFastIterations);
  for (std::size_t position : {5u, 12u, 20u, 28u}) {
    std::string tampered = hashed;
    // Changing one character at any of these positions in the encoded part must break the match.
    tampered[position] = tampered[position] == 'A' ? 'B' : 'A';
    EXPECT_EQ(CheckUserPassword("Secret1", tampered), TPasswordMatch::NoMatch) << position;
  }
}

TEST(PasswordHash, TheRealIterationCountMatches) {
  // Without an explicit count, HashUserPassword uses its real count, and the result still checks
  // correctly.
  const std::string hashed = HashUserPassword("Real count");
  EXPECT_EQ(CheckUserPassword("Real count", hashed), TPasswordMatch::Match);
  EXPECT_EQ(CheckUserPassword("real count", hashed), TPasswordMatch::NoMatch);
}

TEST(PasswordHash, AnIterationCountOutsideTheStoredRangeIsRefused) {
  // Negative counts and zero are refused as well.
  for (int32_t iterations : {0, 999, 1500, 4'096'000, -1000}) {
    EXPECT_THROW(HashUserPassword("x", iterations), std::invalid_argument) << iterations;
  }
}

}  // namespace
}  // namespace harlune::testing
