#pragma once
// The per-type reading of a job answer: whether its value is missing, the result row it makes,
// the test of the job's alarm rule with its alarm text, and the answer's one success.

#include <cstdint>
#include <optional>
#include <string>

#include "console/core/JobTypeKinds.h"
#include "console/core/PostedRecords.h"
#include "console/model/DateTime.h"
#include "console/model/HLAlarmRule.h"
#include "console/model/HLResult.h"

namespace harlune::core {

TCheckKind CheckKindOf(int32_t jobType);

// True when the answer lacks the value of its job type (a yes/no answer of 2, a measure of -1).
// An answer of a type without a check never counts as missing.
bool ValueMissing(const TJobResultRec& rec);

// The result row of an answer: JobId, JobType, LastRunTime := now and the type's value fields;
// every other field keeps its default.
model::THLResult MakeResultRow(const TJobResultRec& rec, model::TDateTime now);

struct TAlarmTestOutcome {
  bool Tripped = false;
  std::string Info;  // the text of the alarm to raise; empty when the test did not trip
};
// Tests the result row against the job's first alarm rule; without a rule nothing trips.
TAlarmTestOutcome TestAlarmRule(const model::THLResult& result, const std::optional<model::THLAlarmRule>& rule);

// The one success of an answer, used both for the stored last result and for the notification
// decision. Yes/no checks: the answer is 0. Measures and file checks: the rule did not trip; a
// measure without a rule succeeds, a file check without a rule succeeds when the file is as its
// type wants it (type 2 present, type 3 absent).
bool AnswerSuccess(const TJobResultRec& rec, const std::optional<model::THLAlarmRule>& rule);

}  // namespace harlune::core
