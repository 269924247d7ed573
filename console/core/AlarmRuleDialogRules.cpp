/*
 * Links job types to the sheets of the alarm rule dialog and moves a rule's values between the
 * dialog and the rule record. The job type descriptors tie each type to a sheet by name, and give
 * either a limit field with bounds or a fixed dialog answer. kSheets holds each sheet's captions,
 * its spin edit name and its unit. A limit is clamped to its bounds both on the way into the
 * dialog and on the way back.
 */
#include "console/core/AlarmRuleDialogRules.h"

#include <algorithm>
#include <array>

#include "console/core/DialogCheck.h"
#include "console/core/JobTypeDescriptors.h"
#include "protocol/Protocol.h"

namespace harlune::core {

namespace jt = protocol::jobtype;

namespace {

// Sheets are matched by Name against the descriptors' AlarmRuleSheet, so renaming an entry here
// breaks its link to the job type.
constexpr std::array<TAlarmRuleSheetInfo, 14> kSheets{{
    {"tsPing", "Ping rule", "Generate Alarm when:", "", ""},
    {"tsUptime", "Up time", "Generate Alarm when days uptime is greater than:", "seUptime", "day(s)"},
    {"tsMaxFolderSize", "Max Folder Size", "Generate Alarm when folder size is greater than:", "seMaxFolderSize", "Mb"},
    {"tsMemoryUseage", "Memory Useage", "Generate Alarm when memory useage is greater than:", "seMemUseage", "%"},
    {"tsCPUUseage", "CPU Useage", "Generate Alarm when CPU useage is greater than:", "seCPUUseage", "%"},
    {"tsDiskFree", "Disk Free", "Generate Alarm when Disk space is lower than:", "seDiskFree", "Gb"},
    {"tsFileSize", "File Size", "Generate Alarm when file size is greater than:", "seMaxFileSize", "Mb"},
    {"tsFileExists", "File Exists", "Generate Alarm when file exists", "", ""},
    {"tsFileDoesNotExist", "File Does Not Exist", "Generate Alarm when file does not exist", "", ""},
    {"tsFileAge", "File Age", "Generate Alarm when file age is greater than:", "seMaxFileAge", "Day(s)"},
    {"tsWebsite", "Website", "Generate Alarm when website not available", "", ""},
    {"tsService", "Service", "Generate Alarm when the service is not running", "", ""},
    {"tsHotfix", "Hotfix", "Generate Alarm when the hotfix is not installed", "", ""},
    {"tsProcess", "Application", "Generate Alarm when the Application is not running", "", ""},
}};

// The limit of a measuring type; nullptr for every other type.
const TJobTypeLimit* LimitOf(const TJobTypeDescriptor* row) {
  return row != nullptr && row->Limit ? &*row->Limit : nullptr;
}


}  // namespace

std::span<const TAlarmRuleSheetInfo> AlarmRuleSheets() { return kSheets; }

const TAlarmRuleSheetInfo* AlarmRuleSheetForJobType(int32_t jobType) {
  const TJobTypeDescriptor* row = FindJobTypeDescriptor(jobType);
  // A type with no descriptor or no sheet name gets no sheet, and so does a sheet name that is
  // missing from kSheets.
  if (row == nullptr || row->AlarmRuleSheet.empty()) return nullptr;
  const auto shown = [row](const TAlarmRuleSheetInfo& sheet) { return sheet.Name == row->AlarmRuleSheet; };
  const auto found = std::find_if(kSheets.begin(), kSheets.end(), shown);
  return found == kSheets.end() ? nullptr : &*found;
}

int32_t AlarmRuleSheetJobType(const TAlarmRuleSheetInfo& sheet) {
  // This is a linear scan: the first descriptor that names the sheet wins, and 0 means no type
  // uses the sheet.
  for (const TJobTypeDescriptor& row : JobTypeDescriptors()) {
    if (row.AlarmRuleSheet == sheet.Name) return row.JobType;
  }
  return 0;
}

TAlarmRuleDialogValues AlarmRuleDialogValuesFrom(int mode, const model::THLJob& job, const model::THLAlarmRule& rule) {
  TAlarmRuleDialogValues values;
  if (job.JobType == jt::Ping) {
    values.PingItem = "Create an Alarm when " + std::to_string(job.PingAttempts) + " ping attempts fail";
  }
  const TJobTypeDescriptor* row = FindJobTypeDescriptor(job.JobType);
  // A pointer to member selects the rule field for this type; a stored value that lies outside the
  // bounds is shown clamped.
  if (const TJobTypeLimit* limit = LimitOf(row)) values.Limit = limit->Bounds.Clamp(rule.*row->Alarm->RuleField);
  values.JobItem = job.Name;
  values.JobSelected = mode == DialogModeAdd || mode == DialogModeEdit;
  return values;
}

void CopyBackAlarmRule(const TAlarmRuleDialogValues& values, const model::THLJob& job, model::THLAlarmRule& rule) {
  rule.JobId = job.Id;
  const TJobTypeDescriptor* row = FindJobTypeDescriptor(job.JobType);
  if (row == nullptr || !row->Alarm) return;
  int32_t& field = rule.*row->Alarm->RuleField;
  if (const TJobTypeLimit* limit = LimitOf(row)) {
    // The limit is clamped again on the way back, so a typed value beyond a bound is stored at
    // that bound. The description is then rebuilt from the stored value.
    field = limit->Bounds.Clamp(values.Limit);
    rule.Desc = LimitRuleDesc(*limit, field, TRuleDescKind::Edited);
  } else if (row->DialogAnswer) {
    field = row->DialogAnswer->Answer;
    // An empty description leaves the rule's current description in place.
    if (!row->DialogAnswer->Desc.empty()) rule.Desc = row->DialogAnswer->Desc;
  } else {
    return;  // the heartbeat, the process and any other type: nothing beyond the job's Id
  }
  // Only rules whose field was set here get ConsecutiveResults set to 1; the early returns leave
  // it unchanged.
  rule.ConsecutiveResults = 1;
}

}  // namespace harlune::core
