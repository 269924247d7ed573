// The user dialog: checks in their order, the password rules of add and edit, the copy-back.

#include <gtest/gtest.h>

#include "console/core/UserDialogRules.h"

namespace harlune::core {
namespace {

constexpr int32_t kFastIterations = 1000;

TUserFields Filled() { return {"anna", "Anna A", "anna@example.org", true, "secret", "secret"}; }

TEST(UserDialogRules, ChecksInTheirOrder) {
  struct Case {
    const char* what;
    int mode;
    TUserFields fields;
    const char* message;  // empty: passes
    const char* focus;
  };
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
    if (*c.message == '\0') {
      EXPECT_FALSE(result.has_value()) << c.what << ": " << result->Message;
      continue;
    }
    ASSERT_TRUE(result.has_value()) << c.what;
    EXPECT_EQ(result->Message, c.message) << c.what;
    EXPECT_EQ(result->Focus, c.focus) << c.what;
  }
}

TEST(UserDialogRules, FieldsNeverShowTheStoredPassword) {
  model::THLUser user;
  user.UserName = "anna";
  user.UserPassword = model::HashUserPassword("secret", kFastIterations);
  const TUserFields fields = UserFieldsFrom(user);
  EXPECT_EQ(fields.Login, "anna");
  EXPECT_TRUE(fields.Password.empty());
  EXPECT_TRUE(fields.PasswordConfirm.empty());
}

TEST(UserDialogRules, LoginIsTrimmedAndLowerCase) {
  model::THLUser user;
  TUserFields fields = Filled();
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
  fields.Password = " new ";
  fields.PasswordConfirm = "new";
  ApplyUserFields(fields, user, kFastIterations);
  EXPECT_NE(user.UserPassword, before);
  EXPECT_TRUE(model::IsStoredPasswordForm(user.UserPassword));
  EXPECT_EQ(model::CheckUserPassword("new", user.UserPassword), model::TPasswordMatch::Match);
}

TEST(UserDialogRules, EmptyPasswordFieldsKeepTheStoredOne) {
  model::THLUser user;
  user.UserPassword = "plain-from-an-old-database";
  TUserFields fields = Filled();
  fields.Password.clear();
  fields.PasswordConfirm.clear();
  ApplyUserFields(fields, user, kFastIterations);
  EXPECT_EQ(user.UserPassword, "plain-from-an-old-database");
}

TEST(UserDialogRules, TitleFollowsTheMode) {
  EXPECT_EQ(UserDialogTitle(0).Title, "New User Properties");
  EXPECT_EQ(UserDialogTitle(0).Description, "Please enter the new user details below.");
  EXPECT_EQ(UserDialogTitle(1).Title, "Edit User Properties");
  EXPECT_EQ(UserDialogTitle(1).Description, "Please enter the user details below.");
  EXPECT_EQ(UserDialogTitle(2).Title, "User Properties");
  EXPECT_EQ(UserDialogTitle(2).Description, "Please enter the users details below");
}

}  // namespace
}  // namespace harlune::core
