// TDBInterface: the queue of pending e-mail notifications (HLNotifications) and the console users
// (HLUsers, deleted softly). Passwords are stored and read in their stored form unchanged (see
// PasswordHash.h); no operation here logs or reports one.

#include "console/model/ColumnLimit.h"
#include "console/model/DBInterface.h"
#include "console/model/RecordFieldMaps.h"

namespace harlune::model {

// AssociatedJobType is only read, never inserted, and the map has no updated column.
const TFieldMap<THLNotification>& NotificationFields() {
  static const TFieldMap<THLNotification> fields(
      "HLNotifications",
      {
          {"Id", &THLNotification::Id, kRead},
          {"AssociatedJobType", &THLNotification::AssociatedJobType, kRead},
          {"JobId", &THLNotification::JobId, kRead | kInsert},
          {"UserId", &THLNotification::UserId, kRead | kInsert},
          {"NotificationDTime", &THLNotification::NotificationDTime, kRead | kInsert},
          {"NotificationType", &THLNotification::NotificationType, kRead | kInsert},
          {"SuccessfulResult", &THLNotification::SuccessfulResult, kRead | kInsert},
      },
      TStatementForm().SpellValues("VALUES"));
  return fields;
}

// Unlike the other tables, Deleted here is the record's own member and is written on insert and
// update. UserPassword is passed through in its stored form.
const TFieldMap<THLUser>& UserFields() {
  static const TFieldMap<THLUser> fields("HLUsers", {
      {"Id", &THLUser::Id, kRead},
      {"CanReadWrite", &THLUser::CanReadWrite, kEvery},
      {"Deleted", &THLUser::Deleted, kEvery},
      {"UserFullName", &THLUser::UserFullName, kEvery},
      {"UserName", &THLUser::UserName, kEvery},
      {"UserPassword", &THLUser::UserPassword, kEvery},
      {"Selected", &THLUser::Selected, kEvery},
      {"SMTPEmail", &THLUser::SMTPEmail, kEvery},
  });
  return fields;
}

// False means the notification was not queued.
bool TDBInterface::AddNotification(const THLNotification& notification) {
  return RunInsertOrDrop(NotificationFields().InsertSql(), [&](database::Query& query) {
    NotificationFields().SetInsertParams(query, notification);
  });
}

void TDBInterface::LoadNotifications(THLNotificationList& list) {
  // Reads the whole queue, with no condition or order.
  LoadList(NotificationFields().SelectSql(), NotificationFields(), list);
}

void TDBInterface::DeleteNotification(int32_t id) {
  // Removes the row for good rather than flagging it.
  RunChange("DELETE FROM HLNotifications WHERE Id = " + std::to_string(id));
}

void TDBInterface::LoadUsers() {
  // Only rows with Deleted 'F', sorted by user name.
  LoadList(UserFields().SelectSql() + " WHERE Deleted = 'F' ORDER BY UserName ASCENDING", UserFields(), UserList);
}

void TDBInterface::GetUser(int32_t id, THLUser& user) {
  RunRead(UserFields().SelectSql() + " WHERE Id = " + std::to_string(id), {}, UserFields().Into(user));
}

// Here a NULL Deleted counts as not deleted, unlike LoadUsers, which needs 'F'. Rows go into a
// local list that is moved into users only after the read. If the read throws, users keeps its old
// contents; otherwise it is replaced wholly.
void TDBInterface::GetUsersByName(std::string_view name, THLUserList& users) {
  THLUserList read;
  // A name wider than the column cannot match any stored name, so the query is skipped and users
  // ends up empty.
  if (name.size() <= ColumnWidth("HLUsers", "UserName")) {
    RunRead(UserFields().SelectSql() +
                " WHERE UserName = :UserName AND (Deleted IS NULL OR Deleted <> 'T') ORDER BY Id ASCENDING",
            [&](database::Query& query) { query.SetText("UserName", std::string(name)); },
            UserFields().AppendingTo(read));
  }
  users = std::move(read);
}

void TDBInterface::AddUser(const THLUser& user) {
  RunChange(UserFields().InsertSql(), [&](database::Query& query) { UserFields().SetInsertParams(query, user); });
}

void TDBInterface::UpdateUser(const THLUser& user) {
  const std::lock_guard guard(Lock);
  // The cached copy is replaced whole, before the database row is written.
  if (THLUser* cached = UserList.FindById(user.Id)) {
    *cached = user;
  }
  RunChange(UserFields().UpdateSql(user.Id), [&](database::Query& query) { UserFields().SetUpdateParams(query, user); });
}

void TDBInterface::DeleteUser(int32_t id) {
  // Soft delete; UserList keeps the user until LoadUsers runs.
  RunChange("UPDATE HLUsers SET Deleted = 'T' WHERE Id = " + std::to_string(id));
}

void TDBInterface::ToggleUserSelected(int32_t id) {
  const std::lock_guard guard(Lock);
  // Each cached entry with this Id has its flag flipped, and the new value is handed on to
  // SetUserSelected.
  for (THLUser& cached : UserList) {
    if (cached.Id == id) {
      cached.Selected = !cached.Selected;
      SetUserSelected(id, cached.Selected);
    }
  }
}

}  // namespace harlune::model
