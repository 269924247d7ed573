// TDBInterface: the queue of pending e-mail notifications (HLNotifications) and the console users
// (HLUsers, deleted softly). Passwords are stored and read in their stored form unchanged (see
// PasswordHash.h); no operation here logs or reports one.

#include <memory>

#include "console/model/DBInterface.h"
#include "console/model/DBInterfaceRows.h"

namespace harlune::model {
namespace {

constexpr const char* kUserColumns =
    "SELECT Id,CanReadWrite,Deleted,UserFullName,UserName,UserPassword,Selected,SMTPEmail FROM HLUsers";

void ReadUser(const database::Query& query, THLUser& user) {
  TFieldCursor row(query);
  user.Id = row.Int();
  user.CanReadWrite = row.Flag();
  user.Deleted = row.Flag();
  user.UserFullName = row.Text();
  user.UserName = row.Text();
  user.UserPassword = row.Text();
  user.Selected = row.Flag();
  user.SMTPEmail = row.Text();
}

// Fills the caller's record only from a row read completely.
TDBInterface::TRowReader IntoUser(THLUser& user) {
  return [&user](const database::Query& query) {
    THLUser read = user;
    ReadUser(query, read);
    user = read;
  };
}

void SetUserParams(database::Query& query, const THLUser& user) {
  query.SetText("CanReadWrite", TDBInterface::BoolToTF(user.CanReadWrite));
  query.SetText("Deleted", TDBInterface::BoolToTF(user.Deleted));
  query.SetText("UserFullName", user.UserFullName);
  query.SetText("UserName", user.UserName);
  query.SetText("UserPassword", user.UserPassword);
  query.SetText("Selected", TDBInterface::BoolToTF(user.Selected));
  query.SetText("SMTPEmail", user.SMTPEmail);
}

}  // namespace

bool TDBInterface::AddNotification(const THLNotification& notification) {
  return RunInsertOrDrop(
      "insert into HLNotifications (JobId,UserId,NotificationDTime,NotificationType,SuccessfulResult) VALUES "
      "(:JobId,:UserId,:NotificationDTime,:NotificationType,:SuccessfulResult)",
      [&](database::Query& query) {
        query.SetInteger("JobId", notification.JobId);
        query.SetInteger("UserId", notification.UserId);
        query.SetDateTime("NotificationDTime", notification.NotificationDTime);
        query.SetInteger("NotificationType", notification.NotificationType);
        query.SetText("SuccessfulResult", BoolToTF(notification.SuccessfulResult));
      });
}

void TDBInterface::LoadNotifications(THLNotificationList& list) {
  const std::lock_guard guard(Lock);
  list.Clear();
  RunRead("SELECT Id,AssociatedJobType,JobId,UserId,NotificationDTime,NotificationType,SuccessfulResult FROM "
          "HLNotifications",
          {}, [&](const database::Query& query) {
            auto notification = std::make_unique<THLNotification>();
            TFieldCursor row(query);
            notification->Id = row.Int();
            notification->AssociatedJobType = row.Int();
            notification->JobId = row.Int();
            notification->UserId = row.Int();
            notification->NotificationDTime = row.DateTime();
            notification->NotificationType = row.Int();
            notification->SuccessfulResult = row.Flag();
            list.Add(std::move(notification));
          });
}

void TDBInterface::DeleteNotification(int32_t id) {
  RunChange("DELETE FROM HLNotifications WHERE Id = " + std::to_string(id));
}

void TDBInterface::LoadUsers() {
  const std::lock_guard guard(Lock);
  UserList.Clear();
  RunRead(std::string(kUserColumns) + " WHERE Deleted = 'F' ORDER BY UserName ASCENDING", {},
          [&](const database::Query& query) {
            auto user = std::make_unique<THLUser>();
            ReadUser(query, *user);
            UserList.Add(std::move(user));
          });
}

void TDBInterface::GetUser(int32_t id, THLUser& user) {
  RunRead(std::string(kUserColumns) + " WHERE Id = " + std::to_string(id), {}, IntoUser(user));
}

void TDBInterface::GetUserByName(std::string_view name, THLUser& user) {
  RunRead(std::string(kUserColumns) + " WHERE UserName = :UserName AND (Deleted IS NULL OR Deleted <> 'T')",
          [&](database::Query& query) { query.SetText("UserName", std::string(name)); }, IntoUser(user));
}

void TDBInterface::AddUser(const THLUser& user) {
  RunChange("insert into HLUsers (CanReadWrite,Deleted,UserFullName,UserName,UserPassword,Selected,SMTPEmail) values "
            "(:CanReadWrite,:Deleted,:UserFullName,:UserName,:UserPassword,:Selected,:SMTPEmail)",
            [&](database::Query& query) { SetUserParams(query, user); });
}

void TDBInterface::UpdateUser(const THLUser& user) {
  const std::lock_guard guard(Lock);
  for (int32_t i = 0; i < UserList.Count(); ++i) {
    THLUser& cached = UserList.GetItem(i);
    if (cached.Id == user.Id) {
      cached = user;
      break;
    }
  }
  RunChange("UPDATE HLUsers SET CanReadWrite=:CanReadWrite,Deleted=:Deleted,UserFullName=:UserFullName,"
            "UserName=:UserName,UserPassword=:UserPassword,Selected=:Selected,SMTPEmail=:SMTPEmail WHERE Id = " +
                std::to_string(user.Id),
            [&](database::Query& query) { SetUserParams(query, user); });
}

void TDBInterface::DeleteUser(int32_t id) {
  RunChange("UPDATE HLUsers SET Deleted = 'T' WHERE Id = " + std::to_string(id));
}

void TDBInterface::ToggleUserSelected(int32_t id) {
  const std::lock_guard guard(Lock);
  for (int32_t i = 0; i < UserList.Count(); ++i) {
    THLUser& cached = UserList.GetItem(i);
    if (cached.Id == id) {
      cached.Selected = !cached.Selected;
      SetUserSelected(id, cached.Selected);
    }
  }
}

}  // namespace harlune::model
