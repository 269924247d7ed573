/*
 * Turns a user record into dialog fields and back, checking on OK in a fixed order: login and
 * e-mail present, then the password pair, then that the trimmed texts fit the form's columns, then
 * that the login is free. The login passes through LoginKey both for the checks and for storage,
 * so the text checked is the text stored.
 */
#include "console/core/UserDialogRules.h"

#include "console/core/FieldColumns.h"
#include "console/core/LoginRules.h"

namespace harlune::core {

TUserDialogTitle UserDialogTitle(int mode) {
  switch (mode) {
    case DialogModeAdd:
      return {"New User Properties", "Please enter the new user details below."};
    case DialogModeEdit:
      return {"Edit User Properties", "Please enter the user details below."};
    default:
      return {"User Properties", "Please enter the users details below"};
  }
}

TUserFields UserFieldsFrom(const model::THLUser& user) {
  return {user.UserName, user.UserFullName, user.SMTPEmail, user.CanReadWrite, {}, {}};
}

bool UserPasswordTyped(const TUserFields& fields) {
  return !TrimField(fields.Password).empty() || !TrimField(fields.PasswordConfirm).empty();
}

std::string LoginInUseText(const std::string& login) {
  return "Another user already has the login \"" + login + "\", please choose a different login";
}

namespace {

TCheckResult CheckPasswordFields(int mode, const TUserFields& fields) {
  // In edit mode, a password typed in either field turns on the full test, so a confirmation typed
  // alone fails as a missing password.
  if (mode == DialogModeEdit && !UserPasswordTyped(fields)) return std::nullopt;
  const std::string password = TrimField(fields.Password);
  if (password.empty()) return TCheckFailure{"Please make sure you enter a password...", "edtPassword"};
  if (password != TrimField(fields.PasswordConfirm)) {
    return TCheckFailure{"Passwords do not match, please re-enter password.", "edtPassword"};
  }
  return std::nullopt;
}

}  // namespace

TCheckResult CheckUserFields(int mode, const TUserFields& fields, const TLoginInUse& loginInUse) {
  if (TrimField(fields.Login).empty()) return TCheckFailure{"Please make sure you enter a name...", "edtLoginName"};
  if (TrimField(fields.Email).empty()) {
    return TCheckFailure{"Please make sure you enter an email address...", "edtEmail"};
  }
  if (TCheckResult failure = CheckPasswordFields(mode, fields)) return failure;
  const std::string login = LoginKey(fields.Login);
  if (TCheckResult failure = CheckTextsFit(kUserDialogForm, {{"edtLoginName", login},
                                                             {"edtFullName", TrimField(fields.FullName)},
                                                             {"edtEmail", TrimField(fields.Email)}})) {
    return failure;
  }
  // Comes last, so the callback runs only for fields that passed every other test.
  if (loginInUse && loginInUse(login)) return TCheckFailure{LoginInUseText(login), "edtLoginName"};
  return std::nullopt;
}

void ApplyUserFields(const TUserFields& fields, model::THLUser& user, int32_t iterations) {
  user.UserName = LoginKey(fields.Login);
  user.UserFullName = TrimField(fields.FullName);
  user.SMTPEmail = TrimField(fields.Email);
  user.CanReadWrite = fields.CanReadWrite;
  const std::string password = TrimField(fields.Password);
  // An empty trimmed password leaves the stored hash as it is; in add mode the checks have already
  // required one.
  if (!password.empty()) user.UserPassword = model::HashUserPassword(password, iterations);
}

}  // namespace harlune::core
