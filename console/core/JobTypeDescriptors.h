#pragma once
// One row per job type of the protocol: everything the console knows about a type, from its
// captions and images to the agent's command and answer, the alarm rule's test, limit and
// answers, the chart and the dialog sheets. Adding a type means one row here.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/core/JobTypeKinds.h"
#include "console/core/PostedRecords.h"
#include "console/core/SpinBounds.h"
#include "console/model/HLAdminCB.h"
#include "console/model/HLAlarmRule.h"
#include "console/model/HLResult.h"

namespace harlune::core {

// The values a check can report for one of its keys; any other value is not an agent's answer.
enum class TAnswerRange {
  YesNo,         // 0 (yes) or 1 (no)
  Percent,       // 0 to 100
  Whole,         // 0 to the largest 32-bit value: MB, days
  UpToDiskSize,  // 0 to the disk's size in the same answer, when it holds one
};

// One "Result" key of the answer, the values it may hold, the answer record's field that
// receives it and the result row's field it is stored in (a yes/no answer as 0 or 1).
struct TJobTypeAnswer {
  std::string_view Key;
  TAnswerRange Range = TAnswerRange::YesNo;
  int32_t TJobResultRec::*Field = nullptr;
  int32_t model::THLResult::*ResultField = nullptr;
};

// How the result row's first value is held against the alarm rule's field.
enum class TTripRule {
  Equals,        // the rule holds the failing answer
  Differs,       // the rule holds the expected answer
  Above,         // the rule holds a maximum
  BelowGB,       // the rule holds a minimum in GB, the value is in MB
};

// The number an alarm text carries between its start and its unit.
enum class TAlarmNumber { None, Limit, Recorded };

// The alarm rule's test of an answer and the text of the alarm it raises.
struct TJobTypeAlarm {
  int32_t model::THLAlarmRule::*RuleField;  // also the field the limit and the answers below are written to
  TTripRule Trip;
  std::string_view Text;
  TAlarmNumber Number = TAlarmNumber::None;
  std::string_view Unit = {};
};

// The limit of a measuring check's alarm rule, held in the alarm's rule field.
struct TJobTypeLimit {
  TSpinBounds Bounds;                                // of the alarm rule dialog's spin edit
  int32_t (model::THLAdminCB::*Default)() const;     // the settings block's default limit
  std::string_view DescStart;                        // the rule's description: start, limit, unit
  std::string_view EditedDescStart;                  // as the alarm rule dialog words it
  std::string_view DescUnit;
};

// An answer written into the alarm's rule field, with the rule's description (empty: the
// description is left as it is).
struct TJobTypeRuleAnswer {
  int32_t Answer;
  std::string_view Desc;
};

// When a file check without an alarm rule succeeds.
enum class TUnruledSuccess { Always, FileFound, FileNotFound };

// The alarm rule list's row of a rule: its text (empty: the limit's edited description) and image.
struct TJobTypeRuleRow {
  std::string_view Text;
  int32_t Image;
};

enum class TChartKind {
  YesNo,     // 1 for the success answer, else 0
  Measured,  // the value, red above the rule's limit
  DiskFree,  // free gigabytes, red below the rule's limit, with the disk's pie
};

// The result chart of the type's first result field.
struct TJobTypeChart {
  TChartKind Kind;
  TChartPage Page;
  std::string_view AxisTitle;
  std::string_view TitleStart;   // of the series title, before the job's name
  int32_t SuccessAnswer = 0;     // yes/no charts
  std::string_view LabelSuffix = {};  // measured charts label their points with it; empty: no labels
  bool Labelled = false;
  bool AxisTitleNamesJob = false;  // the job's name follows the axis title
  double FixedAxisMax = 0.0;       // 0: the axis follows the values
};

struct TJobTypeDescriptor {
  int32_t JobType;  // protocol::jobtype
  // The job list, the log list, the alarm list and the job dialog's type list.
  std::string_view Caption;         // the job list's type column when it is filled
  std::string_view RewriteCaption;  // the same when one row is rewritten after an answer
  bool CaptionNamesHost = false;    // the host's address follows the caption
  int32_t Image;
  int32_t AlarmImage;               // kNoImage: the alarm list sets none
  std::string_view DialogItem = {};  // the job dialog's type list item; empty: not offered
  // The agent's command and its answer.
  int32_t CommandId = 0;                     // 0: no agent command, and no image on the log's job lines
  std::array<TJobTypeAnswer, 2> Answers = {};  // the second only for the disk's size
  int32_t TJobResultRec::*MissingField = nullptr;  // the field whose Missing value means "not sent"
  int32_t Missing = 0;                       // protocol::kMissingYesNo or kMissingMeasure
  TCheckKind Check = TCheckKind::Other;
  TUnruledSuccess UnruledSuccess = TUnruledSuccess::Always;
  // The alarm rule: its test, a limit for a measuring check, the answer a new job's rule holds
  // and the one the alarm rule dialog writes; the row of the alarm rule list.
  std::optional<TJobTypeAlarm> Alarm = {};
  std::optional<TJobTypeLimit> Limit = {};
  std::optional<TJobTypeRuleAnswer> DefaultAnswer = {};  // none: the default rule keeps its initial values
  std::optional<TJobTypeRuleAnswer> DialogAnswer = {};   // none: the dialog writes only the job's Id
  std::optional<TJobTypeRuleRow> RuleRow = {};
  // The result chart and the two dialogs.
  std::optional<TJobTypeChart> Chart = {};
  TJobSheet Sheet = TJobSheet::Start;      // of the job dialog
  std::string_view AlarmRuleSheet = {};    // of the alarm rule dialog; empty for none
};

// Where a limit's rule description is written: a default rule, or one edited in the alarm rule
// dialog (which words the processor limit differently).
enum class TRuleDescKind { Default, Edited };
// The description of a rule with that limit: start, limit, unit.
std::string LimitRuleDesc(const TJobTypeLimit& limit, int32_t value, TRuleDescKind kind);

// Types 1 to 16 in order.
std::span<const TJobTypeDescriptor> JobTypeDescriptors();
// nullptr for a type outside 1 to 16.
const TJobTypeDescriptor* FindJobTypeDescriptor(int32_t jobType);

}  // namespace harlune::core
