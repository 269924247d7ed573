#pragma once
// One console PC (table HLAdminPCs).

#include <cstdint>
#include <string>

namespace harlune::model {

struct THLAdminPC {
  bool CanReadWrite = false;
  int32_t Id = -1;
  bool IsMaster = false;
  std::string PCName;
};

}  // namespace harlune::model
