#pragma once
// The user dialog's OK tests and copy-back. The dialog never shows a stored password: both
// password fields start empty, and in edit mode leaving both empty keeps the stored one.

#include <cstdint>
#include <functional>
#include <string>

#include "console/core/DialogCheck.h"
#include "console/model/HLUser.h"
#include "console/model/PasswordHash.h"

namespace harlune::core {

struct TUserFields {
  std::string Login;
  std::string FullName;
  std::string Email;
  bool CanReadWrite = false;
  std::string Password;
  std::string PasswordConfirm;
};

struct TUserDialogTitle {
  std::string Title;
  std::string Description;
};
TUserDialogTitle UserDialogTitle(int mode);

// The fields for a record; the password fields are always empty.
TUserFields UserFieldsFrom(const model::THLUser& user);
// Whether a user other than the one in the dialog already has the login (given as LoginKey makes
// it), compared as the log-in compares logins.
using TLoginInUse = std::function<bool(const std::string& login)>;
std::string LoginInUseText(const std::string& login);
// The OK tests: the fields given, then that the texts fit their columns, then that no other user
// has the login (without loginInUse that test is left out).
TCheckResult CheckUserFields(int mode, const TUserFields& fields, const TLoginInUse& loginInUse = {});
// True when the dialog replaces the stored password (a password was typed).
bool UserPasswordTyped(const TUserFields& fields);
void ApplyUserFields(const TUserFields& fields, model::THLUser& user, int32_t iterations = model::kPasswordIterations);

}  // namespace harlune::core
