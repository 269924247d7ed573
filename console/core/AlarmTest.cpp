/*
 * Reads a job answer through the job-type descriptor table: whether its value is missing, the
 * result row it makes, whether the job's alarm rule trips on it and with what text, and whether
 * the answer counts as a success. Each public function first looks up the descriptor, and a type
 * without one or with check kind Other gets no value, no alarm and no success. AnswerSuccess
 * builds a result row with a zero time and reuses TestAlarmRule, so for a measure or file check
 * with a rule, success is exactly "the alarm did not trip".
 */
#include "console/core/AlarmTest.h"

#include "console/core/JobTypeDescriptors.h"
#include "protocol/Protocol.h"

namespace harlune::core {

namespace {

// BelowGB rules hold gigabytes while answers hold megabytes: a 5 GB limit is compared with 5120
// MB.
constexpr int64_t kMBPerGB = 1024;

// Any answer other than yes becomes no, so a missing yes/no value is stored as no in the result
// row.
int32_t YesOrNo(int32_t answer) { return answer == protocol::kYes ? protocol::kYes : protocol::kNo; }

// The type's row when it has a check; nullptr for a type without one.
const TJobTypeDescriptor* CheckedType(int32_t jobType) {
  const TJobTypeDescriptor* row = FindJobTypeDescriptor(jobType);
  return row != nullptr && row->Check != TCheckKind::Other ? row : nullptr;
}

bool Trips(TTripRule trip, int32_t value, int32_t ruleValue) {
  switch (trip) {
    case TTripRule::Equals: return value == ruleValue;
    case TTripRule::Differs: return value != ruleValue;
    case TTripRule::Above: return value > ruleValue;
    // Widened to 64 bits so a large GB limit times 1024 cannot overflow 32-bit arithmetic.
    case TTripRule::BelowGB: return static_cast<int64_t>(value) < static_cast<int64_t>(ruleValue) * kMBPerGB;
  }
  // Reached only for a trip value outside the enum's listed ones.
  return false;
}

std::string AlarmText(const TJobTypeAlarm& alarm, int32_t value, int32_t ruleValue) {
  std::string text(alarm.Text);
  switch (alarm.Number) {
    case TAlarmNumber::None: return text;
    case TAlarmNumber::Limit: text += std::to_string(ruleValue); break;
    case TAlarmNumber::Recorded:
      // a minimum in GB is tested against MB, and the alarm names the GB
      text += std::to_string(alarm.Trip == TTripRule::BelowGB ? value / static_cast<int32_t>(kMBPerGB) : value);
      break;
  }
  // The unit follows a Limit or Recorded number; a None alarm returned its text without it.
  return text + std::string(alarm.Unit);
}

}  // namespace

TCheckKind CheckKindOf(int32_t jobType) {
  const TJobTypeDescriptor* row = FindJobTypeDescriptor(jobType);
  return row != nullptr ? row->Check : TCheckKind::Other;
}

bool ValueMissing(const TJobResultRec& rec) {
  const TJobTypeDescriptor* row = CheckedType(rec.JobType);
  // Compares the type's marker field with the value ReadJobResult preset as missing.
  return row != nullptr && rec.*row->MissingField == row->Missing;
}

model::THLResult MakeResultRow(const TJobResultRec& rec, model::TDateTime now) {
  model::THLResult result;
  result.JobId = rec.JobId;
  result.JobType = rec.JobType;
  result.LastRunTime = now;
  const TJobTypeDescriptor* row = CheckedType(rec.JobType);
  if (row == nullptr) return result;
  for (const TJobTypeAnswer& answer : row->Answers) {
    // Answers without a record field are skipped, so their result field keeps its default.
    if (answer.Field == nullptr) continue;
    const int32_t value = rec.*answer.Field;
    result.*answer.ResultField = row->Check == TCheckKind::YesNo ? YesOrNo(value) : value;
  }
  return result;
}

TAlarmTestOutcome TestAlarmRule(const model::THLResult& result, const std::optional<model::THLAlarmRule>& rule) {
  const TJobTypeDescriptor* row = CheckedType(result.JobType);
  if (!rule || row == nullptr || !row->Alarm) return {};
  const TJobTypeAlarm& alarm = *row->Alarm;
  // Only the first answer's value is tested; the rule value is read through the alarm's member
  // pointer.
  const int32_t value = result.*row->Answers[0].ResultField;
  const int32_t ruleValue = (*rule).*alarm.RuleField;
  if (!Trips(alarm.Trip, value, ruleValue)) return {};
  return {true, AlarmText(alarm, value, ruleValue)};
}

bool AnswerSuccess(const TJobResultRec& rec, const std::optional<model::THLAlarmRule>& rule) {
  const TJobTypeDescriptor* row = CheckedType(rec.JobType);
  if (row == nullptr) return false;
  const int32_t answer = rec.*row->Answers[0].Field;
  if (row->Check == TCheckKind::YesNo) return answer == protocol::kYes;
  // A zero time suffices because the alarm test never reads LastRunTime.
  if (rule) return !TestAlarmRule(MakeResultRow(rec, model::kZeroDateTime), rule).Tripped;
  switch (row->UnruledSuccess) {
    case TUnruledSuccess::FileFound: return answer == protocol::kYes;
    case TUnruledSuccess::FileNotFound: return answer != protocol::kYes;
    case TUnruledSuccess::Always: break;
  }
  return true;
}

}  // namespace harlune::core
