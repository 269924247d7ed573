// The login check on a real embedded database: case and blanks of the login, deleted users, one
// message for an unknown name and a wrong password, and a plain stored password upgraded.

#include <gtest/gtest.h>

#include <memory>

#include "console/core/LoginRules.h"
#include "console/model/DBInterface.h"
#include "tests/fixtures/UsersTableTest.h"

namespace harlune::core {
namespace {

// Iteration count for every hash made here, both when seeding users and inside TryLogin; a small
// count keeps the tests fast.
constexpr int32_t kFastIterations = 1000;

// Fixture over the users table, with helpers that add a user and read it back, and that run
// TryLogin and flatten its result into one string.
class LoginRules : public testing::UsersTableTest {
 protected:
  // Returns the stored row so a test knows the Id the database gave it. When nothing is found it
  // returns a default record, whose Id is -1.
  model::THLUser AddUser(const std::string& name, const std::string& storedPassword, bool deleted = false) {
    model::THLUser user;
    user.UserName = name;
    user.UserFullName = "Full " + name;
    user.SMTPEmail = name + "@example.org";
    user.CanReadWrite = true;
    user.UserPassword = storedPassword;
    user.Deleted = deleted;
    db_->AddUser(user);
    model::THLUserList stored;
    db_->GetUsersByName(name, stored);  // the newest of that name; a deleted one is not found
    return stored.Count() == 0 ? model::THLUser{} : stored.GetItem(stored.Count() - 1);
  }

  // The message of a failed attempt, empty on success.
  std::string Attempt(const std::string& login, const std::string& password, model::THLUser& user) {
    const TCheckResult result = TryLogin(*db_, login, password, user, kFastIterations);
    // Joins message and focus into "message @focus", for example "Please enter your password
    // @edtPassword", so a single comparison checks both; success gives "".
    return result ? result->Message + " @" + result->Focus : std::string();
  }

};


// Both an unknown login and a wrong password give exactly this text, with focus on the password
// field.
const std::string kIncorrect = std::string(kLoginIncorrectText) + " @edtPassword";

// The login is checked before the password: a blank login with an empty password reports only the
// login.
TEST_F(LoginRules, BlankFieldsAreAskedForFirst) {
  AddUser("anna", model::HashUserPassword("secret", kFastIterations));
  model::THLUser user;
  EXPECT_EQ(Attempt("", "secret", user), "Please enter your login name @edtLogin");
  // A login of only blanks counts as empty, because the check trims before testing.
  EXPECT_EQ(Attempt("  ", "", user), "Please enter your login name @edtLogin");
  EXPECT_EQ(Attempt("anna", "", user), "Please enter your password @edtPassword");
  EXPECT_EQ(Attempt("anna", "   ", user), "Please enter your password @edtPassword");
  EXPECT_EQ(user.Id, -1);
}

TEST_F(LoginRules, LoginNameIgnoresCaseAndBlanks) {
  const model::THLUser anna = AddUser("anna", model::HashUserPassword("secret", kFastIterations));
  for (const char* login : {"anna", "ANNA", "  AnNa "}) {
    model::THLUser user;
    EXPECT_EQ(Attempt(login, "secret", user), "") << login;
    EXPECT_EQ(user.Id, anna.Id) << login;
    EXPECT_EQ(user.UserFullName, "Full anna");
    // The stored hash comes back unchanged, so logging in with an already hashed password does not
    // rewrite it.
    EXPECT_EQ(user.UserPassword, anna.UserPassword);
  }
}

TEST_F(LoginRules, PasswordIsTrimmedButKeepsItsCase) {
  AddUser("anna", model::HashUserPassword("Secret", kFastIterations));
  model::THLUser user;
  // The password is compared case-sensitively, so "secret" fails against a hash of "Secret", while
  // surrounding blanks are trimmed.
  EXPECT_EQ(Attempt("anna", "secret", user), kIncorrect);
  EXPECT_EQ(user.Id, -1) << "a failed attempt leaves the caller's record alone";
  EXPECT_EQ(Attempt("anna", "  Secret ", user), "");
}

TEST_F(LoginRules, UnknownNameAndWrongPasswordGiveTheSameMessage) {
  AddUser("anna", model::HashUserPassword("secret", kFastIterations));
  model::THLUser user;
  EXPECT_EQ(Attempt("anna", "wrong", user), kIncorrect);
  // The same record is reused after a failed attempt, so a refused second name must not pick up
  // anything from the first.
  EXPECT_EQ(Attempt("bert", "secret", user), kIncorrect) << "nothing carries over from the attempt before";
  EXPECT_EQ(user.Id, -1);
}

TEST_F(LoginRules, DeletedUserCannotLogIn) {
  AddUser("gone", model::HashUserPassword("secret", kFastIterations), true);
  model::THLUser user;
  EXPECT_EQ(Attempt("gone", "secret", user), kIncorrect);
}

// A plain stored password that matches is replaced in the database by its hash. The caller gets
// the same hashed value, and the other fields stay as they were.
TEST_F(LoginRules, PlainStoredPasswordIsReplacedByItsHash) {
  const model::THLUser old = AddUser("carl", "plainpw");
  model::THLUser user;
  ASSERT_EQ(Attempt("carl", "plainpw", user), "");
  EXPECT_TRUE(model::IsStoredPasswordForm(user.UserPassword));

  model::THLUser stored;
  db_->GetUser(old.Id, stored);
  EXPECT_TRUE(model::IsStoredPasswordForm(stored.UserPassword));
  EXPECT_EQ(stored.UserPassword, user.UserPassword);
  EXPECT_EQ(stored.UserFullName, old.UserFullName) << "the upgrade changes the password only";

  model::THLUser again;
  EXPECT_EQ(Attempt("carl", "plainpw", again), "") << "the same password still logs in";
  // The second login checks against the hash written by the first and leaves it in place.
  EXPECT_EQ(again.UserPassword, stored.UserPassword) << "a hashed password is not stored again";
}

// A database that already holds two users of one login lets each of them in with its own
// password, whichever row the engine returns first.
TEST_F(LoginRules, EachOfTwoUsersSharingALoginGetsInWithItsOwnPassword) {
  // Three rows share the login "admin", two hashed with different passwords and one plain. Each
  // password must select its own row's Id.
  const model::THLUser admin = AddUser("admin", model::HashUserPassword("admin pw", kFastIterations));
  const model::THLUser other = AddUser("admin", model::HashUserPassword("other pw", kFastIterations));
  const model::THLUser plain = AddUser("admin", "plain pw");
  struct Case {
    const char* login;
    const char* password;
    int32_t id;  // -1: refused
  } cases[] = {{"Admin", "admin pw", admin.Id}, {" ADMIN ", "other pw", other.Id}, {"admin", "plain pw", plain.Id},
               {"admin", "wrong", -1}};
  for (const Case& c : cases) {
    model::THLUser user;
    EXPECT_EQ(Attempt(c.login, c.password, user), c.id == -1 ? kIncorrect : "") << c.password;
    EXPECT_EQ(user.Id, c.id) << c.password;
  }
  model::THLUser stored;
  db_->GetUser(plain.Id, stored);
  // Only the plain row that matched is rehashed; the hashed rows keep their stored values.
  EXPECT_TRUE(model::IsStoredPasswordForm(stored.UserPassword)) << "only the row that matched is upgraded";
  db_->GetUser(admin.Id, stored);
  EXPECT_EQ(stored.UserPassword, admin.UserPassword);
}

// 101 characters is one more than the 100-byte login column. Such a login is refused with the
// ordinary message instead of a database error.
TEST_F(LoginRules, ALoginLongerThanItsColumnIsJustIncorrect) {
  model::THLUser user;
  EXPECT_EQ(Attempt(std::string(101, 'a'), "secret", user), kIncorrect);
}

// An empty stored password matches no entered password.
TEST_F(LoginRules, UserWithoutPasswordCannotLogIn) {
  AddUser("empty", "");
  model::THLUser user;
  EXPECT_EQ(Attempt("empty", "anything", user), kIncorrect);
}

}  // namespace
}  // namespace harlune::core
