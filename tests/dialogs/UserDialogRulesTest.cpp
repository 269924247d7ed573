// The user dialog: checks in their order, the password rules of add and edit, the copy-back.

#include <gtest/gtest.h>

#include "console/core/UserDialogRules.h"

namespace harlune::core {
namespace {

// Iteration count given to the password hash, kept low so that hashing in these tests stays quick.
constexpr int32_t kFastIterations = 1000;

// These fields pass every check. The true flag ends up in CanReadWrite, as
// LoginIsTrimmedAndLowerCase shows.
TUserFields Filled() { return {"anna", "Anna A", "anna@example.org", true, "secret", "secret"}; }

TEST(UserDialogRules, ChecksInTheirOrder) {
  struct Case {
    const char* what;
    // Going by the case names and the titles tested below, 0 is add, 1 is edit and 2 is copy.
    int mode;
    TUserFields fields;
    const char* message;  // empty: passes
    // Name of the control that should receive the focus when the case fails.
    const char* focus;
  };
  // Login is reported before e-mail, and e-mail before the password. A password is required in add
  // and copy mode, or whenever only the confirmation is typed. Edit mode with both fields blank,
  // or blanks only, keeps the old password. The comparison is case-sensitive but runs after
  // trimming, so " secret" and "secret " match.
  const Case cases[] = {
      {"all blank in add mode", 0, {"", "", "", false, "", ""}, "Please make sure you enter a name...", "edtLoginName"},
      {"blank login", 1, {"  ", "A", "a@b", false, "x", "x"}, "Please make sure you enter a name...", "edtLoginName"},
      {"blank e-mail",
       0,
       {"anna", "A", " ", false, "", ""},
       "Please make sure you enter an email address...",
       "edtEmail"},
      {"add without password",
       0,
       {"anna", "A", "a@b", false, "", ""},
       "Please make sure you enter a password...",
       "edtPassword"},
      {"add with blank password",
       0,
       {"anna", "A", "a@b", false, "  ", "  "},
       "Please make sure you enter a password...",
       "edtPassword"},
      {"copy mode needs a password",
       2,
       {"anna", "A", "a@b", false, "", ""},
       "Please make sure you enter a password...",
       "edtPassword"},
      {"confirmation only",
       1,
       {"anna", "A", "a@b", false, "", "secret"},
       "Please make sure you enter a password...",
       "edtPassword"},
      {"password only",
       1,
       {"anna", "A", "a@b", false, "secret", ""},
       "Passwords do not match, please re-enter password.",
       "edtPassword"},
      {"differ in case",
       0,
       {"anna", "A", "a@b", false, "Secret", "secret"},
       "Passwords do not match, please re-enter password.",
       "edtPassword"},
      {"edit keeping the password", 1, {"anna", "", "a@b", false, "", ""}, "", ""},
      {"edit keeping it, blanks only", 1, {"anna", "", "a@b", false, " ", " "}, "", ""},
      {"same after trimming", 0, {"anna", "", "a@b", false, " secret", "secret "}, "", ""},
  };
  for (const Case& c : cases) {
    const TCheckResult result = CheckUserFields(c.mode, c.fields);
    // An empty expected message marks a passing case. Google Test evaluates result->Message in the
    // streamed text only when the expectation fails, which is when result holds a value.
    if (*c.message == '\0') {
      EXPECT_FALSE(result.has_value()) << c.what << ": " << result->Message;
      continue;
    }
    // ASSERT ends the test here, so the lines below never dereference an empty result.
    ASSERT_TRUE(result.has_value()) << c.what;
    EXPECT_EQ(result->Message, c.message) << c.what;
    EXPECT_EQ(result->Focus, c.focus) << c.what;
  }
}

// After the checks above: each text must fit its column (100 bytes; an emoji takes 4), then no
// other user may have the login as the log-in compares it.
TEST(UserDialogRules, TooLongTextsAndALoginOfAnotherUserAreRefused) {
  // A four-byte character, as the comment above says. 25 of them make exactly 100 bytes, and 26
  // make 104.
  const std::string emoji = "\xF0\x9F\x98\x80";
  std::string emojis25;
  for (int i = 0; i < 25; ++i) emojis25 += emoji;
  // Only the exact text "admin" counts as taken. The " ADMIN " case passes only if the check trims
  // and lower-cases the login before asking.
  const TLoginInUse taken = [](const std::string& login) { return login == "admin"; };
  struct Case {
    const char* what;
    TUserFields fields;
    const char* focus;  // empty: passes
    std::string inMessage;
  };
  // Lengths are counted in bytes after trimming. 100 letters with two blanks on each side fit, 26
  // characters of 4 bytes give 104 and are refused, and a 101-byte e-mail reports "counts 101".
  // "admin2" is not taken, because the lookup compares for equality.
  const Case cases[] = {
      {"100 letters fit", {std::string(100, 'a'), std::string(100, 'b'), std::string(100, 'c'), false, "x", "x"}, "", ""},
      {"blanks around do not count", {"  " + std::string(100, 'a') + "  ", "A", "a@b", false, "x", "x"}, "", ""},
      {"25 emoji fit", {"anna", emojis25, "a@b", false, "x", "x"}, "", ""},
      {"26 emoji do not", {"anna", emojis25 + emoji, "a@b", false, "x", "x"}, "edtFullName", "counts 104"},
      {"login of 101", {std::string(101, 'a'), "A", "a@b", false, "x", "x"}, "edtLoginName",
       "\"Login\" is too long: it holds at most 100 characters"},
      {"e-mail of 101", {"anna", "A", std::string(101, 'e'), false, "x", "x"}, "edtEmail", "counts 101"},
      {"taken login", {"admin", "A", "a@b", false, "x", "x"}, "edtLoginName", LoginInUseText("admin")},
      {"taken, typed in capitals with blanks", {" ADMIN ", "A", "a@b", false, "x", "x"}, "edtLoginName",
       "\"admin\""},
      {"another login", {"admin2", "A", "a@b", false, "x", "x"}, "", ""},
  };
  for (const Case& c : cases) {
    // Add mode with matching passwords "x", so only the length and login-in-use checks can fail.
    const TCheckResult result = CheckUserFields(0, c.fields, taken);
    if (*c.focus == '\0') {
      EXPECT_FALSE(result.has_value()) << c.what << ": " << result->Message;
      continue;
    }
    ASSERT_TRUE(result.has_value()) << c.what;
    // Only a fragment of the message is matched, so the wording around the counts and the quoted
    // login may change freely.
    EXPECT_NE(result->Message.find(c.inMessage), std::string::npos) << c.what << ": " << result->Message;
    EXPECT_EQ(result->Focus, c.focus) << c.what;
  }
}

TEST(UserDialogRules, FieldsNeverShowTheStoredPassword) {
  model::THLUser user;
  user.UserName = "anna";
  user.UserPassword = model::HashUserPassword("secret", kFastIterations);
  // The stored hash never reaches the dialog: the login is copied, and both password fields stay
  // empty.
  const TUserFields fields = UserFieldsFrom(user);
  EXPECT_EQ(fields.Login, "anna");
  EXPECT_TRUE(fields.Password.empty());
  EXPECT_TRUE(fields.PasswordConfirm.empty());
}

TEST(UserDialogRules, LoginIsTrimmedAndLowerCase) {
  model::THLUser user;
  TUserFields fields = Filled();
  // The login is trimmed and lower-cased, while the full name and e-mail are only trimmed and keep
  // their case.
  fields.Login = "  AnNa.Smith ";
  fields.FullName = " Anna Smith ";
  fields.Email = " anna@example.org ";
  ApplyUserFields(fields, user, kFastIterations);
  EXPECT_EQ(user.UserName, "anna.smith");
  EXPECT_EQ(user.UserFullName, "Anna Smith");
  EXPECT_EQ(user.SMTPEmail, "anna@example.org");
  EXPECT_TRUE(user.CanReadWrite);
}

TEST(UserDialogRules, TypedPasswordIsStoredAsAFreshHash) {
  model::THLUser user;
  user.UserPassword = model::HashUserPassword("old", kFastIterations);
  const std::string before = user.UserPassword;
  TUserFields fields = Filled();
  // " new " and "new" match after trimming. The value stored is a fresh hash of "new" that differs
  // from the old one and is in stored form.
  fields.Password = " new ";
  fields.PasswordConfirm = "new";
  ApplyUserFields(fields, user, kFastIterations);
  EXPECT_NE(user.UserPassword, before);
  EXPECT_TRUE(model::IsStoredPasswordForm(user.UserPassword));
  EXPECT_EQ(model::CheckUserPassword("new", user.UserPassword), model::TPasswordMatch::Match);
}

TEST(UserDialogRules, EmptyPasswordFieldsKeepTheStoredOne) {
  model::THLUser user;
  // A value that is not a hash is left as it is when both password fields are empty.
  // ApplyUserFields writes the password only when one was typed.
  user.UserPassword = "plain-from-an-old-database";
  TUserFields fields = Filled();
  fields.Password.clear();
  fields.PasswordConfirm.clear();
  ApplyUserFields(fields, user, kFastIterations);
  EXPECT_EQ(user.UserPassword, "plain-from-an-old-database");
}

TEST(UserDialogRules, TitleFollowsTheMode) {
  // Each mode has its own title and description, and the copy-mode description differs in wording
  // and lacks the full stop.
  EXPECT_EQ(UserDialogTitle(0).Title, "New User Properties");
  EXPECT_EQ(UserDialogTitle(0).Description, "Please enter the new user details below.");
  EXPECT_EQ(UserDialogTitle(1).Title, "Edit User Properties");
  EXPECT_EQ(UserDialogTitle(1).Description, "Please enter the user details below.");
  EXPECT_EQ(UserDialogTitle(2).Title, "User Properties");
  EXPECT_EQ(UserDialogTitle(2).Description, "Please enter the users details below");
}

}  // namespace
}  // namespace harlune::core
