#include "console/core/LoginRules.h"

#include "console/model/DBInterface.h"

namespace harlune::core {

TCheckResult TryLogin(model::TDBInterface& db, const std::string& login, const std::string& password,
                      model::THLUser& user, int32_t iterations) {
  if (TrimField(login).empty()) return TCheckFailure{"Please enter your login name", "edtLogin"};
  const std::string typed = TrimField(password);
  if (typed.empty()) return TCheckFailure{"Please enter your password", "edtPassword"};
  const TCheckFailure incorrect{kLoginIncorrectText, "edtPassword"};

  model::THLUser found;
  db.GetUserByName(LowerAsciiLetters(TrimField(login)), found);
  if (found.Id == -1) return incorrect;
  const model::TPasswordMatch match = model::CheckUserPassword(typed, found.UserPassword);
  if (match == model::TPasswordMatch::NoMatch) return incorrect;
  if (match == model::TPasswordMatch::MatchPlain) {
    found.UserPassword = model::HashUserPassword(typed, iterations);
    db.UpdateUser(found);
  }
  user = found;
  return std::nullopt;
}

}  // namespace harlune::core
