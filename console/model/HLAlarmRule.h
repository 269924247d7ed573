/*
 * A plain record of one job's alarm thresholds and expected answers, tied to its job by JobId,
 * with no behaviour of its own.
 */
#pragma once
// The alarm rule of one job (table HLAlarmRules).

#include <cstdint>
#include <string>

namespace harlune::model {

struct THLAlarmRule {
  int32_t Id = -1;
  // Unlike the other checks, AgentOK starts at 2, the value HLResult.h uses for a missing yes/no
  // answer.
  int32_t AgentOK = 2;
  int32_t ConsecutiveResults = 0;
  std::string Desc;
  int32_t FileExists = 0;
  int32_t HotfixIsInstalled = 0;  // memory only
  int32_t JobId = -1;
  int32_t MaxCPUUseage = 0;
  int32_t MinDiskSpace = 0;
  int32_t MaxFileAge = 0;
  int32_t MinFileSize = 0;
  int32_t MaxFileSize = 0;
  int32_t MinFolderSize = 0;
  int32_t MaxFolderSize = 0;
  int32_t MaxMemoryUseage = 0;
  int32_t MaxUptime = 0;
  int32_t PingResult = 0;
  int32_t ProcessIsRunning = 0;
  int32_t ServiceIsRunning = 0;
  int32_t WebsiteResponded = 0;
};

}  // namespace harlune::model
