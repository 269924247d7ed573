#include "console/core/DefaultAlarmRule.h"

#include <string>

#include "console/core/AlarmRuleLimits.h"
#include "protocol/Protocol.h"

namespace harlune::core {

namespace jt = protocol::jobtype;

void FillDefaultAlarmRule(int32_t jobType, int32_t jobId, const model::THLAdminCB& settings, model::THLAlarmRule& rule) {
  rule.JobId = jobId;
  switch (jobType) {
    case jt::Ping:
      rule.PingResult = protocol::kNo;
      rule.Desc = "Raise an Alarm if we are unable to ping this Ping Job.";
      break;
    case jt::FileExists:
      rule.FileExists = protocol::kYes;
      rule.Desc = "Raise an Alarm if the file does not exist";
      break;
    case jt::FileDoesntExist:
      rule.FileExists = protocol::kNo;
      rule.Desc = "Raise an Alarm if the file exists";
      break;
    case jt::FolderSize:
      rule.MaxFolderSize = settings.GetDefaultMaxFolderSize();
      rule.Desc = LimitRuleDesc(jobType, rule.MaxFolderSize, TRuleDescKind::Default);
      break;
    case jt::DiskFree:
      rule.MinDiskSpace = settings.GetDefaultMinDiskSpace();
      rule.Desc = LimitRuleDesc(jobType, rule.MinDiskSpace, TRuleDescKind::Default);
      break;
    case jt::FileSize:
      rule.MaxFileSize = settings.GetDefaultMaxFileSize();
      rule.Desc = LimitRuleDesc(jobType, rule.MaxFileSize, TRuleDescKind::Default);
      break;
    case jt::CPUUseage:
      rule.MaxCPUUseage = settings.GetDefaultMaxCPUUsage();
      rule.Desc = LimitRuleDesc(jobType, rule.MaxCPUUseage, TRuleDescKind::Default);
      break;
    case jt::MemoryUseage:
      rule.MaxMemoryUseage = settings.GetDefaultMaxMemoryUseage();
      rule.Desc = LimitRuleDesc(jobType, rule.MaxMemoryUseage, TRuleDescKind::Default);
      break;
    case jt::Uptime:
      rule.MaxUptime = settings.GetDefaultMaxUptime();
      rule.Desc = LimitRuleDesc(jobType, rule.MaxUptime, TRuleDescKind::Default);
      break;
    case jt::FileAge:
      rule.MaxFileAge = settings.GetDefaultMaxFileAge();
      rule.Desc = LimitRuleDesc(jobType, rule.MaxFileAge, TRuleDescKind::Default);
      break;
    case jt::Website:
      rule.WebsiteResponded = protocol::kNo;
      rule.Desc = kWebsiteRuleDesc;
      break;
    case jt::ServiceRunning:
      rule.ServiceIsRunning = protocol::kNo;
      rule.Desc = "Raise an Alarm if this service is not running.";
      break;
    case jt::ProcessRunning:
      rule.ProcessIsRunning = protocol::kNo;
      rule.Desc = "Raise an Alarm if this Aplication is not running.";
      break;
    default:  // the heartbeat and the hotfix keep their initial values; others get only the JobId
      break;
  }
}

}  // namespace harlune::core
