#include "console/core/AlarmTest.h"

#include <array>

namespace harlune::core {

namespace {

using model::THLAlarmRule;
using model::THLResult;

constexpr int32_t kMissingAnswer = 2;
constexpr int32_t kMissingMeasure = -1;
constexpr int64_t kMBPerGB = 1024;

int32_t YesOrNo(int32_t answer) { return answer == 0 ? 0 : 1; }
std::string Num(int32_t value) { return std::to_string(value); }

// How one job type reads its answer.
struct TTypeReading {
  TCheckKind Kind = TCheckKind::Other;
  int32_t TJobResultRec::*Value = nullptr;  // the answer's value field
  int32_t Missing = 0;                      // the value that stands for "none sent"
  void (*Fill)(THLResult&, const TJobResultRec&) = nullptr;
  bool (*Trips)(const THLResult&, const THLAlarmRule&) = nullptr;
  std::string (*Info)(const THLResult&, const THLAlarmRule&) = nullptr;
};

using R = TJobResultRec;
using K = TCheckKind;

const std::array<TTypeReading, 17> kReadings = {{
    {},
    // 1 ping
    {K::YesNo, &R::HostReplied, kMissingAnswer,
     [](THLResult& r, const R& a) { r.PingResultType = YesOrNo(a.HostReplied); },
     [](const THLResult& r, const THLAlarmRule& l) { return r.PingResultType == l.PingResult; },
     [](const THLResult&, const THLAlarmRule&) -> std::string {
       return "Ping Result Alarm raised - Recorded as ping failed";
     }},
    // 2 file must exist
    {K::Measure, &R::FileExists, kMissingAnswer, [](THLResult& r, const R& a) { r.FileExists = a.FileExists; },
     [](const THLResult& r, const THLAlarmRule& l) { return r.FileExists != l.FileExists; },
     [](const THLResult&, const THLAlarmRule&) -> std::string {
       return "File Must Exist Alarm raised - Recorded as File Not Found";
     }},
    // 3 file must not exist
    {K::Measure, &R::FileExists, kMissingAnswer, [](THLResult& r, const R& a) { r.FileExists = a.FileExists; },
     [](const THLResult& r, const THLAlarmRule& l) { return r.FileExists != l.FileExists; },
     [](const THLResult&, const THLAlarmRule&) -> std::string {
       return "File Must Not Exist Alarm raised - Recorded as File Found";
     }},
    // 4 folder size
    {K::Measure, &R::FolderSize, kMissingMeasure, [](THLResult& r, const R& a) { r.FolderSize = a.FolderSize; },
     [](const THLResult& r, const THLAlarmRule& l) { return r.FolderSize > l.MaxFolderSize; },
     [](const THLResult&, const THLAlarmRule& l) {
       return "Folder Size Alarm raised - Recorded as Folder Size > " + Num(l.MaxFolderSize) + "Mb";
     }},
    {},  // 5 has no check
    // 6 disk space: the limit is in GB, the answer in MB
    {K::Measure, &R::DiskSize, kMissingMeasure,
     [](THLResult& r, const R& a) {
       r.DiskSpaceLeft = a.DiskFree;
       r.DiskSize = a.DiskSize;
     },
     [](const THLResult& r, const THLAlarmRule& l) {
       return static_cast<int64_t>(r.DiskSpaceLeft) < static_cast<int64_t>(l.MinDiskSpace) * kMBPerGB;
     },
     [](const THLResult& r, const THLAlarmRule&) {
       return "Min Disk Space Alarm raised - Recorded as " + Num(r.DiskSpaceLeft / static_cast<int32_t>(kMBPerGB)) +
              "GB";
     }},
    // 7 file size
    {K::Measure, &R::FileSize, kMissingMeasure, [](THLResult& r, const R& a) { r.FileSize = a.FileSize; },
     [](const THLResult& r, const THLAlarmRule& l) { return r.FileSize > l.MaxFileSize; },
     [](const THLResult&, const THLAlarmRule& l) {
       return "File Size Alarm raised - Recorded as File Size > " + Num(l.MaxFileSize) + "Mb";
     }},
    // 8 processor use
    {K::Measure, &R::CPUUseage, kMissingMeasure, [](THLResult& r, const R& a) { r.CPUUseage = a.CPUUseage; },
     [](const THLResult& r, const THLAlarmRule& l) { return r.CPUUseage > l.MaxCPUUseage; },
     [](const THLResult& r, const THLAlarmRule&) {
       return "Max CPU Useage Alarm raised - Recorded as " + Num(r.CPUUseage) + "%";
     }},
    // 9 memory use
    {K::Measure, &R::MemoryUseage, kMissingMeasure, [](THLResult& r, const R& a) { r.MemoryUseage = a.MemoryUseage; },
     [](const THLResult& r, const THLAlarmRule& l) { return r.MemoryUseage > l.MaxMemoryUseage; },
     [](const THLResult&, const THLAlarmRule& l) {
       return "Max Memory Useage Alarm raised - Recorded as Memory Useage > " + Num(l.MaxMemoryUseage) + "%";
     }},
    // 10 uptime
    {K::Measure, &R::DaysUptime, kMissingMeasure, [](THLResult& r, const R& a) { r.DaysUptime = a.DaysUptime; },
     [](const THLResult& r, const THLAlarmRule& l) { return r.DaysUptime > l.MaxUptime; },
     [](const THLResult& r, const THLAlarmRule&) {
       return "Max Days Uptime Alarm raised - Recorded as " + Num(r.DaysUptime) + " day(s)";
     }},
    // 11 file age
    {K::Measure, &R::FileAge, kMissingMeasure, [](THLResult& r, const R& a) { r.FileAge = a.FileAge; },
     [](const THLResult& r, const THLAlarmRule& l) { return r.FileAge > l.MaxFileAge; },
     [](const THLResult& r, const THLAlarmRule&) {
       return "Max File Age Alarm raised - Recorded as " + Num(r.FileAge) + " day(s)";
     }},
    // 12 website
    {K::YesNo, &R::WebsiteReplied, kMissingAnswer,
     [](THLResult& r, const R& a) { r.WebsiteResponded = YesOrNo(a.WebsiteReplied); },
     [](const THLResult& r, const THLAlarmRule& l) { return r.WebsiteResponded == l.WebsiteResponded; },
     [](const THLResult&, const THLAlarmRule&) -> std::string {
       return "Website Result Alarm raised - Recorded as Website is not responding";
     }},
    // 13 agent heartbeat
    {K::YesNo, &R::AgentReplied, kMissingAnswer, [](THLResult& r, const R& a) { r.AgentOK = YesOrNo(a.AgentReplied); },
     [](const THLResult& r, const THLAlarmRule& l) { return r.AgentOK == l.AgentOK; },
     [](const THLResult&, const THLAlarmRule&) -> std::string {
       return "Agent heartbeat Result Alarm raised - Recorded as Agent failed to respond";
     }},
    // 14 service running
    {K::YesNo, &R::ServiceIsRunning, kMissingAnswer,
     [](THLResult& r, const R& a) { r.ServiceIsRunning = YesOrNo(a.ServiceIsRunning); },
     [](const THLResult& r, const THLAlarmRule& l) { return r.ServiceIsRunning == l.ServiceIsRunning; },
     [](const THLResult&, const THLAlarmRule&) -> std::string {
       return "Service Result Alarm raised - Recorded as service is not running";
     }},
    // 15 hotfix installed: the rule holds the expected answer
    {K::YesNo, &R::HotfixIsInstalled, kMissingAnswer,
     [](THLResult& r, const R& a) { r.HotfixIsInstalled = YesOrNo(a.HotfixIsInstalled); },
     [](const THLResult& r, const THLAlarmRule& l) { return r.HotfixIsInstalled != l.HotfixIsInstalled; },
     [](const THLResult&, const THLAlarmRule&) -> std::string {
       return "Hotfix Result Alarm raised - Recorded as Hotfix is not installed";
     }},
    // 16 process running
    {K::YesNo, &R::ProcessIsRunning, kMissingAnswer,
     [](THLResult& r, const R& a) { r.ProcessIsRunning = YesOrNo(a.ProcessIsRunning); },
     [](const THLResult& r, const THLAlarmRule& l) { return r.ProcessIsRunning == l.ProcessIsRunning; },
     [](const THLResult&, const THLAlarmRule&) -> std::string {
       return "Process Running Result Alarm raised - Recorded as Process is not running";
     }},
}};

const TTypeReading& ReadingOf(int32_t jobType) {
  if (jobType < 0 || jobType >= static_cast<int32_t>(kReadings.size())) return kReadings[0];
  return kReadings[static_cast<std::size_t>(jobType)];
}

constexpr int32_t kFileMustExist = 2;
constexpr int32_t kFileMustNotExist = 3;

}  // namespace

TCheckKind CheckKindOf(int32_t jobType) { return ReadingOf(jobType).Kind; }

bool ValueMissing(const TJobResultRec& rec) {
  const TTypeReading& reading = ReadingOf(rec.JobType);
  return reading.Value != nullptr && rec.*reading.Value == reading.Missing;
}

model::THLResult MakeResultRow(const TJobResultRec& rec, model::TDateTime now) {
  THLResult result;
  result.JobId = rec.JobId;
  result.JobType = rec.JobType;
  result.LastRunTime = now;
  if (const TTypeReading& reading = ReadingOf(rec.JobType); reading.Fill != nullptr) reading.Fill(result, rec);
  return result;
}

TAlarmTestOutcome TestAlarmRule(const model::THLResult& result, const std::optional<model::THLAlarmRule>& rule) {
  const TTypeReading& reading = ReadingOf(result.JobType);
  if (!rule || reading.Trips == nullptr || !reading.Trips(result, *rule)) return {};
  return {true, reading.Info(result, *rule)};
}

bool AnswerSuccess(const TJobResultRec& rec, const std::optional<model::THLAlarmRule>& rule) {
  const TTypeReading& reading = ReadingOf(rec.JobType);
  switch (reading.Kind) {
    case TCheckKind::YesNo:
      return rec.*reading.Value == 0;
    case TCheckKind::Measure:
      if (rule) return !TestAlarmRule(MakeResultRow(rec, model::kZeroDateTime), rule).Tripped;
      if (rec.JobType == kFileMustExist) return rec.FileExists == 0;
      if (rec.JobType == kFileMustNotExist) return rec.FileExists != 0;
      return true;
    case TCheckKind::Other:
      break;
  }
  return false;
}

}  // namespace harlune::core
