#pragma once
// One row per job type of the protocol: everything the console knows about a type, from its
// captions and images to the agent's command and answer, the alarm rule's limit or answer, the
// chart and the dialog sheets. Adding a type means one row here.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "console/core/AlarmTest.h"
#include "console/core/ChartData.h"
#include "console/core/JobDialogRules.h"
#include "console/core/PostedRecords.h"
#include "console/core/SpinBounds.h"
#include "console/model/HLAdminCB.h"
#include "console/model/HLAlarmRule.h"

namespace harlune::core {

// One "Result" key of the answer and the answer record's field that receives it.
struct TJobTypeAnswer {
  std::string_view Key;
  int32_t TJobResultRec::*Field = nullptr;
};

// The limit of a measuring check's alarm rule.
struct TJobTypeLimit {
  int32_t model::THLAlarmRule::*Field;
  TSpinBounds Bounds;                                // of the alarm rule dialog's spin edit
  int32_t (model::THLAdminCB::*Default)() const;     // the settings block's default limit
  std::string_view DescStart;                        // the rule's description: start, limit, unit
  std::string_view EditedDescStart;                  // as the alarm rule dialog words it
  std::string_view DescUnit;
};

// The answer that a yes/no check's default rule holds (the failing one, or for types 2 and 3 the
// expected one), with the rule's description.
struct TJobTypeRuleAnswer {
  int32_t model::THLAlarmRule::*Field;
  int32_t Answer;
  std::string_view Desc;
};

enum class TChartKind {
  None,      // no chart: the heartbeat and the type without a check
  YesNo,     // 1 for the success answer, else 0
  Measured,  // the value, red above the rule's limit
  DiskFree,  // free gigabytes, red below the rule's limit, with the disk's pie
};

struct TJobTypeDescriptor {
  int32_t JobType;  // protocol::jobtype
  // The job list, the log list and the alarm list.
  std::string_view Caption;         // the job list's type column when it is filled
  std::string_view RewriteCaption;  // the same when one row is rewritten after an answer
  int32_t Image;
  int32_t AlarmImage;  // kNoImage: the alarm list sets none
  // The agent's command and its answer.
  int32_t CommandId;                        // 0: no agent command
  std::array<TJobTypeAnswer, 2> Answers;    // the second only for the disk's size
  int32_t TJobResultRec::*MissingField;     // the field whose Missing value means "not sent"
  int32_t Missing;                          // protocol::kMissingYesNo or kMissingMeasure
  TCheckKind Check;
  // The alarm rule: a limit for a measuring check, else the answer its default rule holds.
  std::optional<TJobTypeLimit> Limit;
  std::optional<TJobTypeRuleAnswer> DefaultAnswer;  // none: the default rule keeps its initial values
  // The result chart and the two dialogs.
  TChartKind Chart;
  int32_t ChartPage;               // ChartPageNoResults without a chart
  TJobSheet Sheet;                 // of the job dialog; the start sheet for none
  std::string_view AlarmRuleSheet;  // of the alarm rule dialog; empty for none
};

// Types 1 to 16 in order.
std::span<const TJobTypeDescriptor> JobTypeDescriptors();
// nullptr for a type outside 1 to 16.
const TJobTypeDescriptor* FindJobTypeDescriptor(int32_t jobType);

}  // namespace harlune::core
