/*
 * Holds one fixed descriptor per job type, with its captions, images, protocol command, answer
 * keys and the result members they fill, its missing-value marker, check kind, alarm limit or
 * yes/no rule answer, chart page and property sheet. FindJobTypeDescriptor maps a type number to
 * its entry by position and returns null for any other number, which JobRowTexts turns into
 * EUnknownJobType. JobRowTexts reads the entry's captions, host flag and image. JobTypeDescriptors
 * hands out the whole table as a read-only span.
 */
#include "console/core/JobTypeDescriptors.h"

#include "console/core/AlarmRuleLimits.h"
#include "console/core/ViewImages.h"
#include "protocol/Protocol.h"

namespace harlune::core {

namespace {

namespace jt = protocol::jobtype;
namespace key = protocol::key;
using A = model::THLAlarmRule;
using R = TJobResultRec;
using S = model::THLAdminCB;

// Folder, disk and file sizes, uptime and file age share these bounds; CPU and memory use take
// kPercent.
constexpr TSpinBounds kSizeOrDays{1, 9999, 1};
constexpr TSpinBounds kPercent{1, 100, 1};
// Each entry names one of these two markers for its value: yes/no checks take kYesNo, measuring
// checks kMeasure, and the UNC Location entry, which has no value member, 0.
constexpr int32_t kYesNo = protocol::kMissingYesNo;
constexpr int32_t kMeasure = protocol::kMissingMeasure;

// A measuring check: its limit, and an alarm rule description alike in both places.
constexpr TJobTypeLimit Limit(int32_t A::*field, TSpinBounds bounds, int32_t (S::*byDefault)() const,
                              std::string_view descStart, std::string_view unit) {
  // descStart fills both description slots, so both places show the same text; the CPU entry
  // builds its TJobTypeLimit directly because its two texts differ, "greater than " against "> ".
  return {field, bounds, byDefault, descStart, descStart, unit};
}

// Entry k must describe type k+1, because FindJobTypeDescriptor indexes by type minus one and
// JobRowTexts uses the entry without checking its type; a new type needs its entry at its number's
// position and the array size raised. File Must Exist and File Must Not Exist carry a yes/no value
// under the Measure kind, and UNC Location is Other, with no command, keys, value member, limit,
// rule or chart. Only Disk Space reads two answer keys. The two captions differ only for Agent
// Heartbeat, which, like Hotfix, has no rule answer.
constexpr std::array<TJobTypeDescriptor, 16> kDescriptors{{
    {jt::Ping, "Ping Host", "Ping Host", 22, 22,
     protocol::cmd::Ping, {{{key::HostReplied, &R::HostReplied}}}, &R::HostReplied, kYesNo, TCheckKind::YesNo,
     std::nullopt, TJobTypeRuleAnswer{&A::PingResult, protocol::kNo, "Raise an Alarm if we are unable to ping this Ping Job."},
     TChartKind::YesNo, ChartPagePing, TJobSheet::PingProperties, "tsPing"},
    {jt::FileExists, "File Must Exist", "File Must Exist", 28, 18,
     protocol::cmd::CheckFileExists, {{{key::FileExists, &R::FileExists}}}, &R::FileExists, kYesNo, TCheckKind::Measure,
     std::nullopt, TJobTypeRuleAnswer{&A::FileExists, protocol::kYes, "Raise an Alarm if the file does not exist"},
     TChartKind::YesNo, ChartPageFileMustExist, TJobSheet::FileMustExist, "tsFileDoesNotExist"},
    {jt::FileDoesntExist, "File Must Not Exist", "File Must Not Exist", 39, 18,
     protocol::cmd::CheckFileDoesntExist, {{{key::FileExists, &R::FileExists}}}, &R::FileExists, kYesNo,
     TCheckKind::Measure,
     std::nullopt, TJobTypeRuleAnswer{&A::FileExists, protocol::kNo, "Raise an Alarm if the file exists"},
     TChartKind::YesNo, ChartPageFileMustNotExist, TJobSheet::FileMustNotExist, "tsFileExists"},
    {jt::FolderSize, "Check Folder Size", "Check Folder Size", 16, 16,
     protocol::cmd::CaptureFolderSize, {{{key::FolderSize, &R::FolderSize}}}, &R::FolderSize, kMeasure,
     TCheckKind::Measure,
     Limit(&A::MaxFolderSize, kSizeOrDays, &S::GetDefaultMaxFolderSize, "Raise an Alarm if the folder size is > ", "Mb"),
     std::nullopt, TChartKind::Measured, ChartPageFolderSize, TJobSheet::FolderSize, "tsMaxFolderSize"},
    {jt::UNCLocation, "Check UNC Location", "Check UNC Location", 15, 15,
     0, {}, nullptr, 0, TCheckKind::Other,
     std::nullopt, std::nullopt, TChartKind::None, ChartPageNoResults, TJobSheet::Start, ""},
    {jt::DiskFree, "Check Disk Space", "Check Disk Space", 14, 14,
     protocol::cmd::CaptureDiskFree, {{{key::DiskFree, &R::DiskFree}, {key::DiskSize, &R::DiskSize}}}, &R::DiskSize,
     kMeasure, TCheckKind::Measure,
     Limit(&A::MinDiskSpace, kSizeOrDays, &S::GetDefaultMinDiskSpace, "Raise an Alarm if Disk Space is less than ", "GB"),
     std::nullopt, TChartKind::DiskFree, ChartPageDiskFree, TJobSheet::DiskFree, "tsDiskFree"},
    {jt::FileSize, "Check File Size", "Check File Size", 38, 38,
     protocol::cmd::FileSize, {{{key::FileSizeMb, &R::FileSize}}}, &R::FileSize, kMeasure, TCheckKind::Measure,
     Limit(&A::MaxFileSize, kSizeOrDays, &S::GetDefaultMaxFileSize, "Raise an Alarm if the file size is > ", "Mb"),
     std::nullopt, TChartKind::Measured, ChartPageFileSize, TJobSheet::FileSize, "tsFileSize"},
    {jt::CPUUseage, "Check CPU useage", "Check CPU useage", 20, 20,
     protocol::cmd::CaptureCPUUseage, {{{key::CPUUseage, &R::CPUUseage}}}, &R::CPUUseage, kMeasure, TCheckKind::Measure,
     TJobTypeLimit{&A::MaxCPUUseage, kPercent, &S::GetDefaultMaxCPUUsage,
                   "Raise an Alarm if the CPU useage is greater than ", "Raise an Alarm if the CPU useage is > ", "%"},
     std::nullopt, TChartKind::Measured, ChartPageCPU, TJobSheet::CPUUseage, "tsCPUUseage"},
    {jt::MemoryUseage, "Check Memory useage", "Check Memory useage", 18, 18,
     protocol::cmd::CaptureMemoryUseage, {{{key::MemoryUseage, &R::MemoryUseage}}}, &R::MemoryUseage, kMeasure,
     TCheckKind::Measure,
     Limit(&A::MaxMemoryUseage, kPercent, &S::GetDefaultMaxMemoryUseage, "Raise an Alarm if the Memory useage is > ",
           "%"),
     std::nullopt, TChartKind::Measured, ChartPageMemory, TJobSheet::MemoryUseage, "tsMemoryUseage"},
    {jt::Uptime, "Check Uptime", "Check Uptime", 21, 21,
     protocol::cmd::CaptureUptime, {{{key::DaysUptime, &R::DaysUptime}}}, &R::DaysUptime, kMeasure, TCheckKind::Measure,
     Limit(&A::MaxUptime, kSizeOrDays, &S::GetDefaultMaxUptime, "Raise an Alarm if the Uptime is > ", " day(s)"),
     std::nullopt, TChartKind::Measured, ChartPageUptime, TJobSheet::Uptime, "tsUptime"},
    {jt::FileAge, "Check File Age", "Check File Age", 40, kNoImage,
     protocol::cmd::CaptureFileAge, {{{key::FileAge, &R::FileAge}}}, &R::FileAge, kMeasure, TCheckKind::Measure,
     Limit(&A::MaxFileAge, kSizeOrDays, &S::GetDefaultMaxFileAge,
           "Raise an Alarm if the Age of the file is greater than ", " day(s)"),
     std::nullopt, TChartKind::Measured, ChartPageFileAge, TJobSheet::FileAge, "tsFileAge"},
    {jt::Website, "Check Website", "Check Website", 41, kNoImage,
     protocol::cmd::TestWebsite, {{{key::WebsiteReplied, &R::WebsiteReplied}}}, &R::WebsiteReplied, kYesNo,
     TCheckKind::YesNo,
     std::nullopt, TJobTypeRuleAnswer{&A::WebsiteResponded, protocol::kNo, kWebsiteRuleDesc},
     TChartKind::YesNo, ChartPageWebsite, TJobSheet::CheckWebsite, "tsWebsite"},
    {jt::AgentHeartBeat, "Check Agent Heartbeat", "Check Agent", 42, kNoImage,
     protocol::cmd::AgentHeartBeat, {{{key::AgentReplied, &R::AgentReplied}}}, &R::AgentReplied, kYesNo,
     TCheckKind::YesNo,
     std::nullopt, std::nullopt, TChartKind::None, ChartPageNoResults, TJobSheet::AgentHeartbeat, ""},
    {jt::ServiceRunning, "Check Service is running", "Check Service is running", 70, kNoImage,
     protocol::cmd::CheckServiceIsRunnung, {{{key::ServiceIsRunning, &R::ServiceIsRunning}}}, &R::ServiceIsRunning,
     kYesNo, TCheckKind::YesNo,
     std::nullopt, TJobTypeRuleAnswer{&A::ServiceIsRunning, protocol::kNo, "Raise an Alarm if this service is not running."},
     TChartKind::YesNo, ChartPageServiceRunning, TJobSheet::Service, "tsService"},
    {jt::HotfixInstalled, "Check Hotfix is installed", "Check Hotfix is installed", 71, kNoImage,
     protocol::cmd::HotfixHasBeenInstalled, {{{key::HotfixIsInstalled, &R::HotfixIsInstalled}}},
     &R::HotfixIsInstalled, kYesNo, TCheckKind::YesNo,
     std::nullopt, std::nullopt, TChartKind::YesNo, ChartPageHotfixInstalled, TJobSheet::Hotfix, "tsHotfix"},
    {jt::ProcessRunning, "Check Process is running", "Check Process is running", 72, kNoImage,
     protocol::cmd::CheckProcessIsRunning, {{{key::ProcessIsRunning, &R::ProcessIsRunning}}}, &R::ProcessIsRunning,
     kYesNo, TCheckKind::YesNo,
     std::nullopt,
     TJobTypeRuleAnswer{&A::ProcessIsRunning, protocol::kNo, "Raise an Alarm if this Aplication is not running."},
     TChartKind::YesNo, ChartPageProcessRunning, TJobSheet::Application, "tsProcess"},
}};

}  // namespace

// The span views the static array, so it stays valid for the whole run and lists the entries in
// type-number order.
std::span<const TJobTypeDescriptor> JobTypeDescriptors() { return kDescriptors; }

// Only 1 to 16 find an entry: 0 and 17 give null, and 16 gives the last entry, Check Process is
// running.
const TJobTypeDescriptor* FindJobTypeDescriptor(int32_t jobType) {
  // The size is cast to int32_t so the comparison stays signed; a negative jobType is rejected
  // before the subtraction.
  if (jobType < 1 || jobType > static_cast<int32_t>(kDescriptors.size())) return nullptr;
  // Type 1 reads entry 0, type 16 entry 15.
  return &kDescriptors[static_cast<std::size_t>(jobType - 1)];
}

}  // namespace harlune::core
