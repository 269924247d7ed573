#include "console/core/AnswerRecords.h"

#include <algorithm>
#include <limits>

#include "console/core/JobTypeDescriptors.h"
#include "protocol/Protocol.h"

namespace harlune::core {

namespace {

namespace key = protocol::key;
namespace jt = protocol::jobtype;
constexpr auto kParameter = protocol::kParameterGroup;
constexpr auto kResult = protocol::kResultGroup;

int32_t ToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

int32_t ReadActionType(const messaging::Document& document) {
  return ToInt32(document.ReadInt(kParameter, key::ActionType, 0));
}

int32_t ReadJobId(const messaging::Document& document) {
  return ToInt32(document.ReadInt(kParameter, key::JobId, -1));
}

std::optional<TJobResultRec> ReadJobResult(const messaging::Completion& completion) {
  const messaging::Document& doc = completion.document;
  TJobResultRec rec;
  rec.JobType = ToInt32(doc.ReadInt(kParameter, key::JobType, 0));
  rec.JobId = ReadJobId(doc);
  const TJobTypeDescriptor* row = FindJobTypeDescriptor(rec.JobType);
  if (row == nullptr || row->CommandId == 0) return std::nullopt;
  for (const TJobTypeAnswer& answer : row->Answers) {
    if (answer.Field != nullptr) rec.*answer.Field = ToInt32(doc.ReadInt(kResult, answer.Key, row->Missing));
  }
  if (rec.JobType == jt::AgentHeartBeat && completion.status != messaging::SendStatus::Answered) {
    rec.AgentReplied = protocol::kNo;  // a silent agent is a failed heartbeat, not a missing value
  }
  return rec;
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
      rec.AgentVersion = doc.ReadString(kResult, key::AgentVersion, "").substr(0, kAgentVersionCapacity);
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
