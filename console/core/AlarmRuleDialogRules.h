#pragma once
// The alarm rule dialog without its widgets: one sheet per job type, what it shows for a rule,
// and what OK writes into the rule. The dialog has no input tests: its spin edits keep every
// limit within its range.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "console/model/HLAlarmRule.h"
#include "console/model/HLJob.h"

namespace harlune::core {

struct TAlarmRuleSheetInfo {
  std::string_view Name;      // the sheet's control name, e.g. "tsPing"
  std::string_view Caption;
  std::string_view Text;      // the sheet's label
  std::string_view SpinName;  // the limit's spin edit; empty for a yes/no check
  std::string_view Unit;      // the label after the spin edit
};

// In page order, "tsPing" to "tsProcess" (the last one active as designed); no sheet for type 13.
std::span<const TAlarmRuleSheetInfo> AlarmRuleSheets();
// nullptr for a type without a sheet.
const TAlarmRuleSheetInfo* AlarmRuleSheetForJobType(int32_t jobType);
// The job type whose rules the sheet shows.
int32_t AlarmRuleSheetJobType(const TAlarmRuleSheetInfo& sheet);

inline constexpr std::string_view kAlarmRuleTitleDesc = "Please enter the details for this Alarm Rule";

// What the dialog's controls hold.
struct TAlarmRuleDialogValues {
  std::string PingItem;       // the one ping list item of a ping rule; empty otherwise
  int32_t Limit = 1;          // of the job type's spin edit, clamped to its range
  std::string JobItem;        // the one job list item: the job's name
  bool JobSelected = false;   // selected in the add and edit modes
};

TAlarmRuleDialogValues AlarmRuleDialogValuesFrom(int mode, const model::THLJob& job, const model::THLAlarmRule& rule);

// Writes the dialog's values into the rule (called only for OK): the job's Id, the value of the
// job's type, its description and one consecutive result.
void CopyBackAlarmRule(const TAlarmRuleDialogValues& values, const model::THLJob& job, model::THLAlarmRule& rule);

}  // namespace harlune::core
