/*
 * Maps each measuring job type to the alarm rule field that holds its limit and the spin edit
 * range offered for it, and words a rule's description from a type and a limit. FindAlarmRuleLimit
 * searches a fixed table of seven entries. LimitRuleDesc switches on the same seven types
 * separately, so adding an entry to the table does not give the type a description.
 */
#include "console/core/AlarmRuleLimits.h"

#include <algorithm>
#include <array>

#include "protocol/Protocol.h"

namespace harlune::core {

namespace jt = protocol::jobtype;

namespace {

// Sizes and day counts share one range: 1 to 9999 in steps of 1.
inline constexpr TSpinBounds kSizeOrDays{1, 9999, 1};
// Percentages run from 1 to 100 in steps of 1.
inline constexpr TSpinBounds kPercent{1, 100, 1};

constexpr std::array<TAlarmRuleLimit, 7> kLimits{{
    {jt::FolderSize, &model::THLAlarmRule::MaxFolderSize, kSizeOrDays},
    {jt::DiskFree, &model::THLAlarmRule::MinDiskSpace, kSizeOrDays},
    {jt::FileSize, &model::THLAlarmRule::MaxFileSize, kSizeOrDays},
    {jt::CPUUseage, &model::THLAlarmRule::MaxCPUUseage, kPercent},
    {jt::MemoryUseage, &model::THLAlarmRule::MaxMemoryUseage, kPercent},
    {jt::Uptime, &model::THLAlarmRule::MaxUptime, kSizeOrDays},
    {jt::FileAge, &model::THLAlarmRule::MaxFileAge, kSizeOrDays},
}};

}  // namespace

// Returns a pointer into the static table, which stays valid for the program's life, or nullptr
// when no entry has the type; with duplicate types the first entry would win.
const TAlarmRuleLimit* FindAlarmRuleLimit(int32_t jobType) {
  const auto found = std::find_if(kLimits.begin(), kLimits.end(),
                                  [jobType](const TAlarmRuleLimit& limit) { return limit.JobType == jobType; });
  return found == kLimits.end() ? nullptr : &*found;
}

std::string LimitRuleDesc(int32_t jobType, int32_t limit, TRuleDescKind kind) {
  const std::string value = std::to_string(limit);
  switch (jobType) {
    case jt::FolderSize: return "Raise an Alarm if the folder size is > " + value + "Mb";
    case jt::DiskFree: return "Raise an Alarm if Disk Space is less than " + value + "GB";
    case jt::FileSize: return "Raise an Alarm if the file size is > " + value + "Mb";
    // Only the processor wording depends on kind: limit 80 gives "...is greater than 80%" for
    // Default and "...is > 80%" for Edited.
    case jt::CPUUseage:
      return (kind == TRuleDescKind::Default ? "Raise an Alarm if the CPU useage is greater than "
                                             : "Raise an Alarm if the CPU useage is > ") +
             value + "%";
    case jt::MemoryUseage: return "Raise an Alarm if the Memory useage is > " + value + "%";
    case jt::Uptime: return "Raise an Alarm if the Uptime is > " + value + " day(s)";
    case jt::FileAge: return "Raise an Alarm if the Age of the file is greater than " + value + " day(s)";
    // Types outside the seven measuring ones get an empty description.
    default: return {};
  }
}

}  // namespace harlune::core
