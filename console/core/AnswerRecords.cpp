#include "console/core/AnswerRecords.h"

#include <algorithm>
#include <limits>
#include <variant>

#include "console/core/AdminTexts.h"
#include "console/core/JobTypeDescriptors.h"
#include "console/core/OneLineText.h"
#include "protocol/Protocol.h"

namespace harlune::core {

namespace {

namespace key = protocol::key;
namespace jt = protocol::jobtype;
constexpr auto kParameter = protocol::kParameterGroup;
constexpr auto kResult = protocol::kResultGroup;
constexpr int64_t kLargestWhole = std::numeric_limits<int32_t>::max();
constexpr int64_t kLargestPercent = 100;

// A value of the console's own request (ids and types it wrote itself) as its 32-bit field.
int32_t ToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// The disk's size in the same answer, when it holds a usable one.
std::optional<int64_t> DiskSizeOf(const messaging::Document& doc) {
  const messaging::Value* size = doc.Find(kResult, key::DiskSize);
  const int64_t* number = size != nullptr ? std::get_if<int64_t>(size) : nullptr;
  if (number == nullptr || *number < 0 || *number > kLargestWhole) return std::nullopt;
  return *number;
}

// What is wrong with the value of one key, or nothing when the check can report it.
std::optional<TAnswerFault> FaultOf(const TJobTypeAnswer& answer, const messaging::Value* value,
                                    const messaging::Document& doc) {
  const std::string keyName(answer.Key);
  if (value == nullptr) return TAnswerFault{text::KeyMissing(answer.Key), keyName + " missing"};
  const int64_t* number = std::get_if<int64_t>(value);
  if (number == nullptr)
    return TAnswerFault{text::KeyNotANumber(answer.Key, std::holds_alternative<bool>(*value)),
                        keyName + " not a number"};
  int64_t largest = kLargestWhole;
  std::string range;
  switch (answer.Range) {
    case TAnswerRange::YesNo:
      largest = protocol::kNo;
      range = text::kNotYesOrNo;
      break;
    case TAnswerRange::Percent:
      largest = kLargestPercent;
      range = text::kNotAPercentage;
      break;
    case TAnswerRange::Whole:
      range = text::kNotAWholeNumber;
      break;
    case TAnswerRange::UpToDiskSize:
      if (const std::optional<int64_t> size = DiskSizeOf(doc)) {
        largest = *size;
        range = text::NotUpToDiskSize(key::DiskSize, *size);
      } else {
        range = text::kNotAWholeNumber;  // the size's own fault is told by its key
      }
      break;
  }
  if (*number >= 0 && *number <= largest) return std::nullopt;
  return TAnswerFault{text::KeyOutOfRange(answer.Key, *number, range), keyName + " out of range"};
}

// Reads the answer's keys into the record, in the table's order; the first fault stops it, so the
// key that marks a missing value (the last one read) stays missing.
std::optional<TAnswerFault> ReadAnswerKeys(const messaging::Document& doc, const TJobTypeDescriptor& row,
                                           TJobResultRec& rec) {
  const bool heartbeat = row.JobType == jt::AgentHeartBeat;
  const bool anyKey = std::any_of(row.Answers.begin(), row.Answers.end(), [&](const TJobTypeAnswer& answer) {
    return answer.Field != nullptr && doc.HasKey(kResult, answer.Key);
  });
  if (!anyKey && !heartbeat) return std::nullopt;  // the check failed on the agent: no value
  for (const TJobTypeAnswer& answer : row.Answers) {
    if (answer.Field == nullptr) continue;
    const messaging::Value* value = doc.Find(kResult, answer.Key);
    if (std::optional<TAnswerFault> fault = FaultOf(answer, value, doc)) return fault;
    rec.*answer.Field = static_cast<int32_t>(std::get<int64_t>(*value));
  }
  return std::nullopt;
}

}  // namespace

int32_t ReadActionType(const messaging::Document& document) {
  return ToInt32(document.ReadInt(kParameter, key::ActionType, 0));
}

int32_t ReadJobId(const messaging::Document& document) {
  return ToInt32(document.ReadInt(kParameter, key::JobId, -1));
}

std::optional<TJobAnswer> ReadJobResult(const messaging::Completion& completion) {
  const messaging::Document& doc = completion.document;
  TJobAnswer answer;
  TJobResultRec& rec = answer.Rec;
  rec.JobType = ToInt32(doc.ReadInt(kParameter, key::JobType, 0));
  rec.JobId = ReadJobId(doc);
  const TJobTypeDescriptor* row = FindJobTypeDescriptor(rec.JobType);
  if (row == nullptr || row->CommandId == 0) return std::nullopt;
  for (const TJobTypeAnswer& key : row->Answers)
    if (key.Field != nullptr) rec.*key.Field = row->Missing;
  if (completion.status == messaging::SendStatus::Answered) answer.Fault = ReadAnswerKeys(doc, *row, rec);
  if (rec.JobType == jt::AgentHeartBeat && rec.AgentReplied != protocol::kYes) {
    rec.AgentReplied = protocol::kNo;  // an agent without a yes is a failed heartbeat, not a missing value
  }
  return answer;
}

TAgentReplyRec ReadAgentReply(const messaging::Completion& completion) {
  const messaging::Document& doc = completion.document;
  TAgentReplyRec rec;
  rec.ActionType = ReadActionType(doc);
  rec.AgentId = ToInt32(doc.ReadInt(kParameter, key::AgentId, -1));
  rec.Answered = completion.status == messaging::SendStatus::Answered;
  switch (rec.ActionType) {
    case protocol::action::GetVersion:
      rec.AgentLogEnabled = doc.ReadBool(kResult, key::AgentLogEnabled, false);
      rec.AgentVersion =
          OneLine(FirstCharacters(doc.ReadString(kResult, key::AgentVersion, ""), kAgentVersionCapacity));
      break;
    case protocol::action::ShutdownForUpgrade:
      rec.DepType = ToInt32(doc.ReadInt(kParameter, key::DepType, 0));
      rec.DepUserName = doc.ReadString(kParameter, key::DepUserName, "");
      rec.DepPassword = doc.ReadString(kParameter, key::DepPassword, "");
      break;
    default:
      break;
  }
  return rec;
}

TJobResultRec FailedHeartbeatResult(int32_t jobId) {
  TJobResultRec rec;
  rec.JobType = jt::AgentHeartBeat;
  rec.JobId = jobId;
  rec.AgentReplied = protocol::kNo;
  return rec;
}

}  // namespace harlune::core
