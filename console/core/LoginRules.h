#pragma once
// The login check: the users are looked up afresh under the login in lower case, and a name that
// is not stored and a wrong password give the same message. A password still stored plain is
// replaced by its salted hash once it has matched.

#include <cstdint>
#include <string>
#include <string_view>

#include "console/core/DialogCheck.h"
#include "console/model/HLUser.h"
#include "console/model/PasswordHash.h"

namespace harlune::model {
class TDBInterface;
}

namespace harlune::core {

inline constexpr const char* kLoginIncorrectText = "The username or password is incorrect.";

// A login as it is stored and looked up: without blanks and control characters at both ends,
// with A to Z in lower case. Two logins with the same key are the same login.
std::string LoginKey(std::string_view login);

// Empty on success, when user holds the stored user; otherwise the failure, and user is untouched.
// Every stored user of that login is tried in turn (a database may hold several), so each one
// whose password matches gets in. Database errors are raised.
TCheckResult TryLogin(model::TDBInterface& db, const std::string& login, const std::string& password,
                      model::THLUser& user, int32_t iterations = model::kPasswordIterations);

}  // namespace harlune::core
