#include "console/core/AlarmRuleDialogRules.h"

#include <algorithm>
#include <array>

#include "console/core/AlarmRuleLimits.h"
#include "console/core/DialogCheck.h"
#include "protocol/Protocol.h"

namespace harlune::core {

namespace jt = protocol::jobtype;

namespace {

constexpr std::array<TAlarmRuleSheetInfo, 14> kSheets{{
    {"tsPing", "Ping rule", jt::Ping, "Generate Alarm when:", "", ""},
    {"tsUptime", "Up time", jt::Uptime, "Generate Alarm when days uptime is greater than:", "seUptime", "day(s)"},
    {"tsMaxFolderSize", "Max Folder Size", jt::FolderSize, "Generate Alarm when folder size is greater than:",
     "seMaxFolderSize", "Mb"},
    {"tsMemoryUseage", "Memory Useage", jt::MemoryUseage, "Generate Alarm when memory useage is greater than:",
     "seMemUseage", "%"},
    {"tsCPUUseage", "CPU Useage", jt::CPUUseage, "Generate Alarm when CPU useage is greater than:", "seCPUUseage", "%"},
    {"tsDiskFree", "Disk Free", jt::DiskFree, "Generate Alarm when Disk space is lower than:", "seDiskFree", "Gb"},
    {"tsFileSize", "File Size", jt::FileSize, "Generate Alarm when file size is greater than:", "seMaxFileSize", "Mb"},
    {"tsFileExists", "File Exists", jt::FileDoesntExist, "Generate Alarm when file exists", "", ""},
    {"tsFileDoesNotExist", "File Does Not Exist", jt::FileExists, "Generate Alarm when file does not exist", "", ""},
    {"tsFileAge", "File Age", jt::FileAge, "Generate Alarm when file age is greater than:", "seMaxFileAge", "Day(s)"},
    {"tsWebsite", "Website", jt::Website, "Generate Alarm when website not available", "", ""},
    {"tsService", "Service", jt::ServiceRunning, "Generate Alarm when the service is not running", "", ""},
    {"tsHotfix", "Hotfix", jt::HotfixInstalled, "Generate Alarm when the hotfix is not installed", "", ""},
    {"tsProcess", "Application", jt::ProcessRunning, "Generate Alarm when the Application is not running", "", ""},
}};

}  // namespace

std::span<const TAlarmRuleSheetInfo> AlarmRuleSheets() { return kSheets; }

const TAlarmRuleSheetInfo* AlarmRuleSheetForJobType(int32_t jobType) {
  const auto found = std::find_if(kSheets.begin(), kSheets.end(),
                                  [jobType](const TAlarmRuleSheetInfo& sheet) { return sheet.JobType == jobType; });
  return found == kSheets.end() ? nullptr : &*found;
}

TAlarmRuleDialogValues AlarmRuleDialogValuesFrom(int mode, const model::THLJob& job, const model::THLAlarmRule& rule) {
  TAlarmRuleDialogValues values;
  if (job.JobType == jt::Ping) {
    values.PingItem = "Create an Alarm when " + std::to_string(job.PingAttempts) + " ping attempts fail";
  }
  if (const TAlarmRuleLimit* limit = FindAlarmRuleLimit(job.JobType)) values.Limit = limit->Bounds.Clamp(rule.*limit->Field);
  values.JobItem = job.Name;
  values.JobSelected = mode == DialogModeAdd || mode == DialogModeEdit;
  return values;
}

void CopyBackAlarmRule(const TAlarmRuleDialogValues& values, const model::THLJob& job, model::THLAlarmRule& rule) {
  rule.JobId = job.Id;
  if (const TAlarmRuleLimit* limit = FindAlarmRuleLimit(job.JobType)) {
    rule.*limit->Field = limit->Bounds.Clamp(values.Limit);
    rule.Desc = LimitRuleDesc(job.JobType, rule.*limit->Field, TRuleDescKind::Edited);
    rule.ConsecutiveResults = 1;
    return;
  }
  switch (job.JobType) {
    case jt::Ping: rule.PingResult = protocol::kNo; break;
    case jt::FileExists: rule.FileExists = protocol::kYes; break;
    case jt::FileDoesntExist: rule.FileExists = protocol::kNo; break;
    case jt::ServiceRunning: rule.ServiceIsRunning = protocol::kNo; break;
    case jt::HotfixInstalled: rule.HotfixIsInstalled = protocol::kYes; break;
    case jt::Website:
      rule.WebsiteResponded = protocol::kNo;
      rule.Desc = kWebsiteRuleDesc;
      break;
    default: return;  // the heartbeat, the process and any other type: nothing beyond the job's Id
  }
  rule.ConsecutiveResults = 1;
}

}  // namespace harlune::core
