// Users (deleted softly, looked up by name at login) and the notification queue.

#include <gtest/gtest.h>

#include "console/model/DateTime.h"
#include "console/model/PasswordHash.h"
#include "tests/persistence/PersistenceFixture.h"
#include "tests/persistence/RecordFields.h"

namespace harlune::testing {
namespace {

using model::THLNotification;
using model::THLUser;
using model::THLUserList;

// Every text is built from the name, so rows of different users can be told apart in comparisons
// and lookups.
THLUser FilledUser(const std::string& name) {
  THLUser user;
  user.CanReadWrite = true;
  user.UserFullName = "Full " + name;
  user.UserName = name;
  user.UserPassword = "$p$AB0123456789abcdefghijklmn";
  user.Selected = false;
  user.SMTPEmail = name + "@example.org";
  return user;
}

class Users : public PersistenceTest {
 protected:
  // Returns the Id of the row with that name and Deleted letter, read straight from the table.
  // Without a letter it looks for a live row.
  int32_t IdOf(const std::string& name, const std::string& deleted = "F") {
    return std::stoi(Raw().Single("SELECT Id FROM HLUsers WHERE UserName = '" + name + "' AND Deleted = '" + deleted + "'"));
  }
};

TEST_F(Users, RoundTripThroughLoadAndGet) {
  const THLUser stored = FilledUser("anna");
  Dbi().AddUser(stored);
  EXPECT_EQ(Dbi().UserList.Count(), 0) << "AddUser changes no cache";
  Dbi().LoadUsers();
  ASSERT_EQ(Dbi().UserList.Count(), 1);
  // Only Id is excluded, because the database assigns it. The next comparison then checks GetUser
  // against the cached entry, Id included.
  ExpectSameFields(Dbi().UserList.GetItem(0), stored, {"Id"});
  THLUser read;
  Dbi().GetUser(Dbi().UserList.GetItem(0).Id, read);
  ExpectSameFields(read, Dbi().UserList.GetItem(0));
}

TEST_F(Users, NullColumnsReadAsEmptyTextsAndFalse) {
  // Only UserName gets a value, so every other column is NULL, Deleted included.
  Raw().Exec("insert into HLUsers (UserName) values ('bare')");
  THLUserList found;
  Dbi().GetUsersByName("bare", found);
  ASSERT_EQ(found.Count(), 1);
  const THLUser user = found.GetItem(0);
  THLUser expected;
  expected.Id = user.Id;
  expected.UserName = "bare";
  expected.Selected = false;
  // The expected record is a default one with the found Id, the name and Selected false. NULL text
  // columns must therefore read as the default texts, and NULL flags as false.
  ExpectSameFields(user, expected);
  EXPECT_GT(user.Id, 0);
}

TEST_F(Users, LoadOrdersByNameAndSkipsDeletedAndNullDeletedRows) {
  Dbi().AddUser(FilledUser("carl"));
  Dbi().AddUser(FilledUser("anna"));
  Dbi().AddUser(FilledUser("bert"));
  Raw().Exec("insert into HLUsers (UserName) values ('old')");  // a row older than the Deleted column
  Dbi().DeleteUser(IdOf("bert"));
  // LoadUsers lists only rows flagged 'F', sorted by UserName. Both the deleted bert and the
  // NULL-flagged old row are left out, although the login lookup below does find such a
  // NULL-flagged row.
  Dbi().LoadUsers();
  ASSERT_EQ(Dbi().UserList.Count(), 2);
  EXPECT_EQ(Dbi().UserList.GetItem(0).UserName, "anna");
  EXPECT_EQ(Dbi().UserList.GetItem(1).UserName, "carl");
  EXPECT_EQ(Count("HLUsers"), 4) << "soft delete keeps the row";
}

TEST_F(Users, LoginLookUpIsExactSkipsDeletedRowsAndFindsNullDeletedOnes) {
  Dbi().AddUser(FilledUser("dora"));
  Dbi().DeleteUser(IdOf("dora"));
  THLUser liveDora = FilledUser("dora");
  liveDora.UserFullName = "The live one";
  // Two rows are named dora, with the deleted one older. The lookup must pick the live row by its
  // flag rather than take the first match.
  Dbi().AddUser(liveDora);
  Dbi().AddUser(FilledUser("gone"));
  Dbi().DeleteUser(IdOf("gone"));
  Raw().Exec("insert into HLUsers (UserName, UserFullName) values ('old', 'Old row')");

  const std::string tooLong(101, 'd');
  struct Case {
    std::string name;
    const char* fullName;  // nullptr: not found
  } cases[] = {{"dora", "The live one"}, {"Dora", nullptr}, {"DORA", nullptr}, {"gone", nullptr},
               {"old", "Old row"},       {"nobody", nullptr}, {"", nullptr},    {tooLong, nullptr}};
  // The lookup is exact and case-sensitive and treats a NULL Deleted as live. For an empty name,
  // or one of 101 characters (longer than UpdateUser accepts), it returns nothing rather than
  // throwing.
  for (const Case& c : cases) {
    THLUserList found;
    Dbi().GetUsersByName(c.name, found);
    if (c.fullName == nullptr) {
      EXPECT_EQ(found.Count(), 0) << c.name;
    } else {
      ASSERT_EQ(found.Count(), 1) << c.name;
      EXPECT_EQ(found.GetItem(0).UserFullName, c.fullName) << c.name;
      EXPECT_GT(found.GetItem(0).Id, 0);
    }
  }
  // GetUser reads a deleted user by Id.
  THLUser deleted;
  Dbi().GetUser(IdOf("gone", "T"), deleted);
  EXPECT_TRUE(deleted.Deleted);
  EXPECT_EQ(deleted.UserName, "gone");
}

TEST_F(Users, UpdateChangesTheCachedUserAndTheRowAndKeepsTheUserListed) {
  Dbi().AddUser(FilledUser("erik"));
  Dbi().LoadUsers();
  THLUser edited = Dbi().UserList.GetItem(0);
  edited.UserFullName = "Erik E.";
  edited.SMTPEmail = "erik@example.net";
  edited.CanReadWrite = false;
  // UpdateUser writes the edited entry into the cache at once, which is checked before any reload.
  // The reload then shows the row changed and still live.
  Dbi().UpdateUser(edited);
  ExpectSameFields(Dbi().UserList.GetItem(0), edited);
  Dbi().LoadUsers();
  ASSERT_EQ(Dbi().UserList.Count(), 1);
  ExpectSameFields(Dbi().UserList.GetItem(0), edited);
  EXPECT_EQ(Raw().Single("SELECT Deleted FROM HLUsers"), "F");
}

TEST_F(Users, ATooLongNameFailsWithTheDatabaseMessageAndTheCacheHasTheNewValues) {
  Dbi().AddUser(FilledUser("fred"));
  Dbi().LoadUsers();
  THLUser edited = Dbi().UserList.GetItem(0);
  edited.UserName = std::string(101, 'f');
  // The database rejects the 101-character name and the error is thrown. The cached entry already
  // has the new values, while the stored row keeps "fred".
  EXPECT_THROW(Dbi().UpdateUser(edited), std::runtime_error);
  EXPECT_EQ(Dbi().UserList.GetItem(0).UserName, edited.UserName);
  EXPECT_EQ(Raw().Single("SELECT UserName FROM HLUsers"), "fred");
  EXPECT_THROW(Dbi().AddUser(edited), std::runtime_error);
}

TEST_F(Users, ToggleUserSelectedFlipsTheCachedFlagAndStoresIt) {
  Dbi().AddUser(FilledUser("gina"));
  Dbi().LoadUsers();
  const int32_t id = Dbi().UserList.GetItem(0).Id;
  Dbi().ToggleUserSelected(id);
  EXPECT_TRUE(Dbi().UserList.GetItem(0).Selected);
  EXPECT_EQ(Raw().Single("SELECT Selected FROM HLUsers"), "T");
  // ToggleUserSelected never writes this value, so it shows whether the next call ran any
  // statement.
  Raw().Exec("UPDATE HLUsers SET Selected = 'X'");
  Dbi().ToggleUserSelected(id + 1000);  // not cached: no statement
  EXPECT_EQ(Raw().Single("SELECT Selected FROM HLUsers"), "X");
}

// The login's side of the password rule: a plain password of an older database matches once and
// is then stored in its hashed form.
TEST_F(Users, APlainStoredPasswordIsReplacedByItsHashAfterOneMatch) {
  THLUser old = FilledUser("hugo");
  old.UserPassword = "Plain pw";
  Dbi().AddUser(old);
  Dbi().LoadUsers();
  THLUserList found;
  Dbi().GetUsersByName("hugo", found);
  ASSERT_EQ(found.Count(), 1);
  THLUser user = found.GetItem(0);
  ASSERT_EQ(model::CheckUserPassword("Plain pw", user.UserPassword), model::TPasswordMatch::MatchPlain);
  // The login stores the hash in place of the plain text through UpdateUser.
  user.UserPassword = model::HashUserPassword("Plain pw", 1000);
  Dbi().UpdateUser(user);
  Dbi().GetUsersByName("hugo", found);
  ASSERT_EQ(found.Count(), 1);
  const THLUser again = found.GetItem(0);
  EXPECT_TRUE(model::IsStoredPasswordForm(again.UserPassword));
  EXPECT_EQ(model::CheckUserPassword("Plain pw", again.UserPassword), model::TPasswordMatch::Match);
  // Matching stays case-sensitive after the hash has replaced the plain text.
  EXPECT_EQ(model::CheckUserPassword("plain pw", again.UserPassword), model::TPasswordMatch::NoMatch);
}

using Notifications = PersistenceTest;

TEST_F(Notifications, NullColumnsReadAsZeroFalseAndTheZeroDate) {
  // Inserts a row whose JobId and every other unset column are NULL.
  Raw().Exec("insert into HLNotifications (JobId) values (NULL)");
  model::THLNotificationList list;
  Dbi().LoadNotifications(list);
  ASSERT_EQ(list.Count(), 1);
  THLNotification expected;
  expected.Id = list.GetItem(0).Id;
  expected.JobId = expected.UserId = 0;
  expected.NotificationDTime = model::kZeroDateTime;
  ExpectSameFields(list.GetItem(0), expected);
}

TEST_F(Notifications, RoundTripWithAssociatedJobTypeZeroAndDeleteEmptiesTheQueue) {
  THLNotification stored;
  stored.JobId = 3;
  stored.UserId = 4;
  stored.NotificationDTime = model::EncodeDateTime({2026, 7, 8, 9, 10, 11, 120});
  stored.NotificationType = 2;
  stored.SuccessfulResult = true;
  ASSERT_TRUE(Dbi().AddNotification(stored));
  THLNotification failure = stored;
  failure.SuccessfulResult = false;
  ASSERT_TRUE(Dbi().AddNotification(failure));

  model::THLNotificationList list;
  // This stale entry must be gone after the load, so the count below is 2, not 3.
  list.Add(std::make_unique<THLNotification>());  // emptied first
  Dbi().LoadNotifications(list);
  ASSERT_EQ(list.Count(), 2);
  for (int32_t i = 0; i < list.Count(); ++i) {
    const THLNotification& loaded = list.GetItem(i);
    // The test doesn't rely on load order: SuccessfulResult tells which of the two stored records
    // each loaded one should match.
    ExpectSameFields(loaded, loaded.SuccessfulResult ? stored : failure, {"Id"});
    // The notification insert has no AssociatedJobType column, so the value reads back as 0.
    EXPECT_EQ(loaded.AssociatedJobType, 0);
    Dbi().DeleteNotification(loaded.Id);
  }
  Dbi().LoadNotifications(list);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(Count("HLNotifications"), 0) << "rows are removed outright";
}

}  // namespace
}  // namespace harlune::testing
