#include "console/core/DefaultAlarmRule.h"

#include <string>

#include "protocol/Protocol.h"

namespace harlune::core {

namespace jt = protocol::jobtype;

void FillDefaultAlarmRule(int32_t jobType, int32_t jobId, const model::THLAdminCB& settings, model::THLAlarmRule& rule) {
  rule.JobId = jobId;
  const auto limitText = [](int32_t limit) { return std::to_string(limit); };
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
      rule.Desc = "Raise an Alarm if the folder size is > " + limitText(rule.MaxFolderSize) + "Mb";
      break;
    case jt::DiskFree:
      rule.MinDiskSpace = settings.GetDefaultMinDiskSpace();
      rule.Desc = "Raise an Alarm if Disk Space is less than " + limitText(rule.MinDiskSpace) + "GB";
      break;
    case jt::FileSize:
      rule.MaxFileSize = settings.GetDefaultMaxFileSize();
      rule.Desc = "Raise an Alarm if the file size is > " + limitText(rule.MaxFileSize) + "Mb";
      break;
    case jt::CPUUseage:
      rule.MaxCPUUseage = settings.GetDefaultMaxCPUUsage();
      rule.Desc = "Raise an Alarm if the CPU useage is greater than " + limitText(rule.MaxCPUUseage) + "%";
      break;
    case jt::MemoryUseage:
      rule.MaxMemoryUseage = settings.GetDefaultMaxMemoryUseage();
      rule.Desc = "Raise an Alarm if the Memory useage is > " + limitText(rule.MaxMemoryUseage) + "%";
      break;
    case jt::Uptime:
      rule.MaxUptime = settings.GetDefaultMaxUptime();
      rule.Desc = "Raise an Alarm if the Uptime is > " + limitText(rule.MaxUptime) + " day(s)";
      break;
    case jt::FileAge:
      rule.MaxFileAge = settings.GetDefaultMaxFileAge();
      rule.Desc = "Raise an Alarm if the Age of the file is greater than " + limitText(rule.MaxFileAge) + " day(s)";
      break;
    case jt::Website:
      rule.WebsiteResponded = protocol::kNo;
      rule.Desc = "Raise an Alarm if the website is not responding.";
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
