#pragma once
// One answer of one job (table HLResults). A measure not taken is -1, a missing yes/no answer 2.

#include <cstdint>

#include "console/model/DateTime.h"

namespace harlune::model {

struct THLResult {
  int32_t Id = -1;
  int32_t AgentOK = 2;
  int32_t CPUUseage = -1;
  int32_t DaysUptime = -1;
  int32_t DiskSize = -1;
  int32_t DiskSpaceLeft = -1;
  int32_t FileAge = -1;
  int32_t FileExists = 2;
  int32_t FileSize = -1;
  int32_t FolderSize = -1;
  int32_t HotfixIsInstalled = 2;
  int32_t JobId = -1;
  int32_t JobResultType = 0;
  int32_t JobType = 0;
  TDateTime LastRunTime = kZeroDateTime;
  int32_t MemoryUseage = -1;
  int32_t PingAttempts = -1;
  int32_t PingResultType = 2;
  int32_t ProcessIsRunning = 2;
  int32_t ServiceIsRunning = 2;
  int32_t WebsiteResponded = 2;
};

}  // namespace harlune::model
