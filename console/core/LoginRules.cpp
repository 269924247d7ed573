/*
 * Checks a login against the stored users. Blank fields are rejected first, and then each user
 * found under the login key is tried until a password matches. A password that matches while still
 * stored as plain text is rehashed and written back before the user is copied out.
 */
#include "console/core/LoginRules.h"

#include "console/model/DBInterface.h"

namespace harlune::core {

std::string LoginKey(std::string_view login) { return LowerAsciiLetters(TrimField(login)); }

TCheckResult TryLogin(model::TDBInterface& db, const std::string& login, const std::string& password,
                      model::THLUser& user, int32_t iterations) {
  if (TrimField(login).empty()) return TCheckFailure{"Please enter your login name", "edtLogin"};
  const std::string typed = TrimField(password);
  if (typed.empty()) return TCheckFailure{"Please enter your password", "edtPassword"};

  model::THLUserList found;
  db.GetUsersByName(LoginKey(login), found);
  for (model::THLUser& candidate : found) {
    const model::TPasswordMatch match = model::CheckUserPassword(typed, candidate.UserPassword);
    // A user whose password does not match is skipped. If no user matches, the same message as for
    // an unknown login is returned.
    if (match == model::TPasswordMatch::NoMatch) continue;
    if (match == model::TPasswordMatch::MatchPlain) {
      candidate.UserPassword = model::HashUserPassword(typed, iterations);
      db.UpdateUser(candidate);
    }
    user = candidate;
    return std::nullopt;
  }
  return TCheckFailure{kLoginIncorrectText, "edtPassword"};
}

}  // namespace harlune::core
