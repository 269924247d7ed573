#pragma once
// One job: one check that one agent runs at an interval (table HLJobs).

#include <cstdint>
#include <string>

#include "console/model/DateTime.h"
#include "console/model/LocalInstant.h"

namespace harlune::model {

// 30 December 2099, 00:00: the re-notification time of a job that has none pending.
inline constexpr TDateTime kNoRenotifyTime = 73049.0;

struct THLJob {
  int32_t Id = -1;
  bool Accelerated = false;
  std::string Agent;
  int32_t AgentId = -1;
  int32_t AgentIdForHB = 0;
  int32_t DiskDriveI = -1;
  std::string Filename;
  std::string Folder;
  bool HighAlert = true;
  std::string HotfixNum;
  bool InLiveView = false;
  std::string IPAddress;
  int32_t JobType = 0;
  bool LastResultSuccess = false;
  TDateTime LastRunTime = kZeroDateTime;
  TDateTime LastSuccessfulResult = kZeroDateTime;
  std::string LiveViewDesc;
  std::string Name;
  TDateTime NextRunTime = Now();  // a new job is due at once
  bool NotifyOnFailure = false;
  int32_t PingAttempts = 0;
  bool RenotifyOnFailure = false;
  int32_t RenotifyOnFailureEvery = 0;
  TDateTime RenotifyOnFailureTime = kNoRenotifyTime;
  int32_t RunEveryDurationType = 0;
  int32_t RunEveryXMinutes = 0;
  int32_t RunEveryXSeconds = 30;
  int32_t RunEveryXMinutesA = 0;  // accelerated retry interval, in seconds
  bool RunNow = false;            // memory only
  bool Selected = true;
  std::string HLService;
  int32_t Running = 0;            // memory only
  std::string Website;
  // Memory only: the instants that NextRunTime and RenotifyOnFailureTime stand for, as this console
  // set them or first read them; each counts only while its field holds the time it was made for.
  TKnownInstant NextRunInstant;
  TKnownInstant RenotifyInstant;
};

}  // namespace harlune::model
