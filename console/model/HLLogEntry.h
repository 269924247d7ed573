#pragma once
// One agent log row as the heartbeat check reads it (table HLLogs).

#include <cstdint>

namespace harlune::model {

struct THLLogEntry {
  int32_t Id = -1;
  int32_t AgentId = -1;
};

}  // namespace harlune::model
