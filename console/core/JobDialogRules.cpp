/*
 * Holds the job properties dialog's logic over plain values, with no widgets. Static tables give
 * the offered types, the interval units, the sheet of each type and the one text field each type
 * shows. JobDialogValuesFrom fills the values when the dialog opens, and UpdateJobControls derives
 * the visible sheet and the enabled controls from them. CheckJobDialogValues runs the OK tests and
 * then the column widths, and CopyBackJobDialogValues writes the values back into the job. Because
 * kTypeTextFields links each type to its members through pointers to members, the load, the test
 * and the copy-back all go through the same row.
 */
#include "console/core/JobDialogRules.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

#include "console/core/FieldColumns.h"
#include "console/core/JobTypeDescriptors.h"
#include "console/model/AsciiCase.h"
#include "console/model/DisplayHelpers.h"
#include "protocol/Protocol.h"

namespace harlune::core {

namespace jt = protocol::jobtype;

namespace {

// The types the type list offers, in its order (by caption).
constexpr std::array<int32_t, 15> kOfferedJobTypes{
    jt::AgentHeartBeat, jt::ProcessRunning, jt::CPUUseage, jt::DiskFree, jt::FileAge,
    jt::FileExists,     jt::FileDoesntExist, jt::FileSize, jt::FolderSize, jt::HotfixInstalled,
    jt::MemoryUseage,   jt::ServiceRunning, jt::Ping, jt::Uptime, jt::Website,
};

// IsRunEveryUnit tests against this list, so the list also decides which stored unit a job keeps
// when the dialog opens.
constexpr std::array<TListItem, 3> kRunEveryUnitItems{{
    {"Seconds", kRunEverySeconds},
    {"Minutes", kRunEveryMinutes},
    {"Hours", kRunEveryHours},
}};

// SheetInfo indexes this array by the TJobSheet value, so each row must sit at the position of its
// enumerator.
constexpr std::array<TJobSheetInfo, 16> kJobSheets{{
    {TJobSheet::PingProperties, "tsPingProperties", "Ping Properties", jt::Ping, 180},
    {TJobSheet::FolderSize, "tsFolderSize", "Folder size", jt::FolderSize, 160},
    {TJobSheet::MemoryUseage, "tsMemoryUseage", "Memory useage", jt::MemoryUseage, 170},
    {TJobSheet::Uptime, "tsUptime", "Uptime", jt::Uptime, 190},
    {TJobSheet::CPUUseage, "tsCPUUseage", "CPU useage", jt::CPUUseage, 100},
    {TJobSheet::DiskFree, "tsDiskFree", "Disk Free", jt::DiskFree, 110},
    {TJobSheet::FileSize, "tsFileSize", "File size", jt::FileSize, 150},
    {TJobSheet::FileMustExist, "tsFileMustExist", "File Must Exist", jt::FileExists, 130},
    {TJobSheet::FileMustNotExist, "tsFileMustNotExist", "File Must Not Exist", jt::FileDoesntExist, 140},
    {TJobSheet::FileAge, "tsFileAge", "File Age", jt::FileAge, 120},
    {TJobSheet::CheckWebsite, "tsCheckWebsite", "Website", jt::Website, 200},
    {TJobSheet::AgentHeartbeat, "tsAgentHeartbeat", "Agent Heartbeat", jt::AgentHeartBeat, 90},
    {TJobSheet::Start, "tsStart", "Start", 0, 80},
    {TJobSheet::Service, "tsService", "Service", jt::ServiceRunning, 220},
    {TJobSheet::Hotfix, "tsHotfix", "Hotfix", jt::HotfixInstalled, 230},
    {TJobSheet::Application, "tsApplication", "Application", jt::ProcessRunning, 240},
}};

// The one text field of a job type's sheet: the job field it shows and writes, and its OK test
// (none for the ping host: a ping job is accepted with an empty host).
struct TTypeTextField {
  int32_t JobType;
  // The dialog string that holds this control's text.
  std::string TJobDialogValues::*Value;
  // Several rows share THLJob::Filename, so the file and application controls all load the same
  // stored text.
  std::string model::THLJob::*JobField;
  std::string_view Missing;  // empty: no test
  // Used both as the focus of a failed test and as the key into the FieldColumns table for the
  // width check, so every name here must be listed there under kJobDialogForm.
  std::string_view Focus;
};

// In the order of the OK tests.
constexpr std::array<TTypeTextField, 11> kTypeTextFields{{
    {jt::FolderSize, &TJobDialogValues::Folder, &model::THLJob::Folder, "Please enter a Folder", "deFolderSize"},
    {jt::FileSize, &TJobDialogValues::FileSize, &model::THLJob::Filename, "Please enter a File", "feFileSize"},
    {jt::FileExists, &TJobDialogValues::FileMustExist, &model::THLJob::Filename, "Please enter a File", "feFileMustExist"},
    {jt::FileDoesntExist, &TJobDialogValues::FileMustNotExist, &model::THLJob::Filename, "Please enter a File",
     "feFileMustNotExist"},
    {jt::FileAge, &TJobDialogValues::FileAge, &model::THLJob::Filename, "Please enter a File", "feFileAge"},
    {jt::Website, &TJobDialogValues::Website, &model::THLJob::Website, "Please enter a Website", "edtWebsite"},
    {jt::AgentHeartBeat, &TJobDialogValues::HeartbeatAgent, &model::THLJob::Agent, "Please enter an Agent", "edtAgent"},
    {jt::ServiceRunning, &TJobDialogValues::Service, &model::THLJob::HLService, "Please the name of the Service",
     "edtService"},
    {jt::HotfixInstalled, &TJobDialogValues::Hotfix, &model::THLJob::HotfixNum, "Please the number of the Hotfix",
     "edtHotfix"},
    {jt::ProcessRunning, &TJobDialogValues::Application, &model::THLJob::Filename, "Please the name of the Application",
     "edtApplication"},
    {jt::Ping, &TJobDialogValues::Host, &model::THLJob::IPAddress, "", "edtHost"},
}};

// Returns nullptr for CPU, disk free, memory, uptime and type 0, which have no row here; the
// callers then skip the text test and the text write.
const TTypeTextField* TextFieldOfType(int32_t jobType) {
  const auto found = std::find_if(kTypeTextFields.begin(), kTypeTextFields.end(),
                                  [jobType](const TTypeTextField& field) { return field.JobType == jobType; });
  return found == kTypeTextFields.end() ? nullptr : &*found;
}

bool IsRunEveryUnit(int32_t unit) {
  return std::any_of(kRunEveryUnitItems.begin(), kRunEveryUnitItems.end(),
                     [unit](const TListItem& item) { return item.Value == unit; });
}

// Hours are stored as minutes and divided with truncation before the clamp. For example, 150
// stored minutes in the hours unit show as 2, and 2 hours written back become 120.
int32_t RunEveryShown(const model::THLJob& job) {
  switch (job.RunEveryDurationType) {
    case kRunEveryMinutes: return kRunEveryBounds.Clamp(job.RunEveryXMinutes);
    case kRunEveryHours: return kRunEveryBounds.Clamp(job.RunEveryXMinutes / kMinutesPerHour);
    case kRunEverySeconds: return kRunEveryBounds.Clamp(job.RunEveryXSeconds);
    default: return kRunEveryBounds.Design;  // an unknown unit leaves the spin edit as designed
  }
}

// Only the field of the chosen unit is written; the other interval field keeps its old value. An
// unknown unit throws before RunEveryDurationType changes.
void StoreRunEvery(int32_t unit, int32_t runEvery, model::THLJob& job) {
  switch (unit) {
    case kRunEveryMinutes: job.RunEveryXMinutes = runEvery; break;
    case kRunEveryHours: job.RunEveryXMinutes = runEvery * kMinutesPerHour; break;
    case kRunEverySeconds: job.RunEveryXSeconds = runEvery; break;
    default: throw std::runtime_error("Unable to determine RunEveryFrequencyType");
  }
  job.RunEveryDurationType = unit;
}

}  // namespace

std::span<const TListItem> JobTypeItems() {
  // Built once, on the first call, from the descriptors in kOfferedJobTypes order. The descriptor
  // pointer is dereferenced unchecked, so every offered type must have a descriptor.
  static const std::array<TListItem, kOfferedJobTypes.size()> items = [] {
    std::array<TListItem, kOfferedJobTypes.size()> made{};
    std::transform(kOfferedJobTypes.begin(), kOfferedJobTypes.end(), made.begin(), [](int32_t jobType) {
      return TListItem{FindJobTypeDescriptor(jobType)->DialogItem, jobType};
    });
    return made;
  }();
  return items;
}
std::span<const TListItem> RunEveryUnitItems() { return kRunEveryUnitItems; }
std::span<const TJobSheetInfo> JobSheets() { return kJobSheets; }

const TJobSheetInfo& SheetForJobType(int32_t jobType) {
  const TJobTypeDescriptor* row = FindJobTypeDescriptor(jobType);
  // A type with no descriptor falls back to the start sheet.
  return SheetInfo(row != nullptr ? row->Sheet : TJobSheet::Start);
}

const TJobSheetInfo& SheetInfo(TJobSheet sheet) { return kJobSheets[static_cast<std::size_t>(sheet)]; }

std::string JobDialogCaption(int mode) {
  switch (mode) {
    case DialogModeAdd: return "Add Job - Properties";
    case DialogModeEdit: return "Edit Job - Properties";
    case DialogModeCopy: return "Copy Job - Properties";
    default: return "Job properties";
  }
}

std::vector<std::string> AgentItems(const model::THLAgentList& agents) {
  std::vector<std::string> items;
  items.reserve(static_cast<std::size_t>(agents.Count()));
  for (const model::THLAgent& agent : agents) items.push_back(model::UpperAsciiLetters(agent.AgentName));
  return items;
}

// The first equal item wins when names repeat. With items {"SRV1"} and an unmatched agent the
// result is 0; with two unmatched items, or none, it is -1.
int32_t PreselectAgent(const std::vector<std::string>& items, std::string_view jobAgent) {
  const auto found = std::find(items.begin(), items.end(), model::UpperAsciiLetters(jobAgent));
  if (found != items.end()) return static_cast<int32_t>(found - items.begin());
  return items.size() == 1 ? 0 : -1;
}

std::string AlarmRuleDisplayText(const model::THLAlarmRule& rule, int mode) {
  if (rule.Desc.empty() || mode == DialogModeCopy) return "Generated automatically";
  return rule.Desc;
}

TJobDialogValues JobDialogValuesFrom(const model::THLJob& job, int mode, const std::vector<std::string>& agentItems,
                                     const model::THLAlarmRule& rule) {
  TJobDialogValues values;
  values.Name = job.Name;
  // A stored type outside the offered list opens as 0, so the type list shows no selection and the
  // OK test asks for a type.
  const bool typeOffered =
      std::find(kOfferedJobTypes.begin(), kOfferedJobTypes.end(), job.JobType) != kOfferedJobTypes.end();
  values.JobType = typeOffered ? job.JobType : 0;
  const int32_t agent = PreselectAgent(agentItems, job.Agent);
  if (agent >= 0) values.AssignedTo = agentItems[static_cast<std::size_t>(agent)];
  values.RunEvery = RunEveryShown(job);
  values.RunEveryUnit = IsRunEveryUnit(job.RunEveryDurationType) ? job.RunEveryDurationType : kRunEveryHours;
  // Every row loads, whatever the job's type, so a file size job's path also fills the other file
  // controls and the application control.
  for (const TTypeTextField& field : kTypeTextFields) values.*field.Value = job.*field.JobField;
  values.PingAttempts = kPingAttemptsBounds.Clamp(job.PingAttempts);
  const char drive = model::DriveNumberToLetter(job.DiskDriveI);
  // Any result outside A to Z, whatever the stored number, shows no drive, and the OK test then
  // blocks a disk free job.
  values.DriveLetter = drive >= 'A' && drive <= 'Z' ? drive : kNoDriveLetter;
  values.AccelerateOnFailure = job.Accelerated;
  values.RetrySeconds = kRetrySecondsBounds.Clamp(job.RunEveryXMinutesA);
  values.NotifyOnFailure = job.NotifyOnFailure;
  values.RenotifyOnFailure = job.RenotifyOnFailure;
  values.RenotifyEveryMinutes = kRenotifyMinutesBounds.Clamp(job.RenotifyOnFailureEvery);
  values.AlarmRuleText = AlarmRuleDisplayText(rule, mode);
  values.AlarmRuleId = rule.Id;
  values.HighAlert = job.HighAlert;
  return values;
}

TJobControlState UpdateJobControls(TJobDialogValues& values) {
  // This runs on every update, so a heartbeat job's own agent field follows the assigned agent
  // each time the controls update.
  if (values.JobType == jt::AgentHeartBeat) values.HeartbeatAgent = values.AssignedTo;
  return {SheetForJobType(values.JobType).Sheet, values.AccelerateOnFailure, values.NotifyOnFailure};
}

// The order is name, type, agent, drive (disk free only), then the type's text when its row has a
// message. Only after all of these pass are the stored widths checked.
TCheckResult CheckJobDialogValues(const TJobDialogValues& values) {
  if (TrimField(values.Name).empty()) return TCheckFailure{"Please enter a Job name", "edtName"};
  if (values.JobType == 0) return TCheckFailure{"Please select a Job Type", "cboJobType"};
  if (TrimField(values.AssignedTo).empty()) {
    return TCheckFailure{"Please choose which Agent this job will be assigned to", "cboAssignedTo"};
  }
  if (values.JobType == jt::DiskFree && values.DriveLetter == kNoDriveLetter) {
    return TCheckFailure{"Please select a disk to check.", "cboDiskDrive"};
  }
  const TTypeTextField* field = TextFieldOfType(values.JobType);
  if (field != nullptr && !field->Missing.empty() && TrimField(values.*field->Value).empty()) {
    return TCheckFailure{std::string(field->Missing), std::string(field->Focus)};
  }
  // What the copy-back stores must fit its column: the name, the agent (a heartbeat job's own
  // agent field takes the list's place) and the field of the job's type.
  const std::string name = TrimField(values.Name);
  const std::string assignedTo = TrimField(values.AssignedTo);
  const std::string typeText = field != nullptr ? TrimField(values.*field->Value) : std::string();
  // The order of this list is the order in which width failures are reported, with the name first.
  std::vector<TStoredText> stored{{"edtName", name}};
  if (values.JobType != jt::AgentHeartBeat) stored.push_back({"cboAssignedTo", assignedTo});
  if (field != nullptr) stored.push_back({field->Focus, typeText});
  return CheckTextsFit(kJobDialogForm, stored);
}

std::string SmtpNotice(const TJobDialogValues& values, std::string_view smtpServer) {
  // A server given only as blanks trims to empty, so it counts as not set.
  if (!values.NotifyOnFailure || !TrimField(smtpServer).empty()) return {};
  return "As you have selected to be notified on failure, please make sure enter the smtp settings.";
}

void CopyBackJobDialogValues(const TJobDialogValues& values, int mode, model::THLJob& job) {
  model::THLJob result = job;  // written whole at the end, so a refused unit changes nothing
  result.Name = TrimField(values.Name);
  result.JobType = values.JobType;
  result.Agent = TrimField(values.AssignedTo);
  StoreRunEvery(values.RunEveryUnit, kRunEveryBounds.Clamp(values.RunEvery), result);
  result.Accelerated = values.AccelerateOnFailure;
  result.RunEveryXMinutesA = kRetrySecondsBounds.Clamp(values.RetrySeconds);
  // Only the selected type's field is written, so switching a job from file size to website leaves
  // its Filename as it was.
  if (const TTypeTextField* field = TextFieldOfType(values.JobType)) {
    result.*field->JobField = TrimField(values.*field->Value);
  }
  if (values.JobType == jt::Ping) result.PingAttempts = kPingAttemptsBounds.Clamp(values.PingAttempts);
  if (values.JobType == jt::DiskFree) {
    // The letter is lowered before conversion; a disk free job reaches this line with a real
    // letter only when the OK tests passed first.
    result.DiskDriveI = model::DriveLetterToNumber(LowerAsciiLetters(std::string(1, values.DriveLetter)));
  }
  if (mode == DialogModeCopy) result.LastRunTime = model::kZeroDateTime;
  result.NotifyOnFailure = values.NotifyOnFailure;
  result.RenotifyOnFailure = values.RenotifyOnFailure;
  result.RenotifyOnFailureEvery = kRenotifyMinutesBounds.Clamp(values.RenotifyEveryMinutes);
  result.HighAlert = values.HighAlert;
  job = std::move(result);
}

}  // namespace harlune::core
