#pragma once
// One console user (table HLUsers).

#include <cstdint>
#include <string>

namespace harlune::model {

struct THLUser {
  bool CanReadWrite = false;
  bool Deleted = false;
  int32_t Id = -1;
  std::string UserFullName;
  std::string UserName;
  std::string UserPassword;  // stored form; empty when the user has no password
  bool Selected = true;
  std::string SMTPEmail;
};

}  // namespace harlune::model
