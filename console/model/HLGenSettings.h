#pragma once
// The database's general row (table HLGeneral, the single row with Id 1).

#include <cstdint>
#include <string>

namespace harlune::model {

struct THLGenSettings {
  int32_t Id = -1;
  int32_t DBaseVersion = 1;
  std::string MasterAdmin;
  std::string ShutdownCode;
};

}  // namespace harlune::model
