#pragma once
// The login check: the user is looked up afresh under the login in lower case, and a name that is
// not stored and a wrong password give the same message. A password still stored plain is
// replaced by its salted hash once it has matched.

#include <cstdint>
#include <string>

#include "console/core/DialogCheck.h"
#include "console/model/HLUser.h"
#include "console/model/PasswordHash.h"

namespace harlune::model {
class TDBInterface;
}

namespace harlune::core {

inline constexpr const char* kLoginIncorrectText = "The username or password is incorrect.";

// Empty on success, when user holds the stored user; otherwise the failure, and user is untouched.
// Database errors are raised.
TCheckResult TryLogin(model::TDBInterface& db, const std::string& login, const std::string& password,
                      model::THLUser& user, int32_t iterations = model::kPasswordIterations);

}  // namespace harlune::core
