#include "console/core/AnswerRecords.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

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

// The one value field of each job type and the "Result" key it comes from.
struct TValueField {
  int32_t JobType;
  std::string_view ResultKey;
  int32_t TJobResultRec::*Field;
  int32_t Missing;
};

constexpr int32_t kYesNo = protocol::kMissingYesNo;
constexpr int32_t kMeasure = protocol::kMissingMeasure;

constexpr std::array<TValueField, 16> kValueFields = {{
    {jt::Ping, key::HostReplied, &TJobResultRec::HostReplied, kYesNo},
    {jt::FileExists, key::FileExists, &TJobResultRec::FileExists, kYesNo},
    {jt::FileDoesntExist, key::FileExists, &TJobResultRec::FileExists, kYesNo},
    {jt::FolderSize, key::FolderSize, &TJobResultRec::FolderSize, kMeasure},
    {jt::DiskFree, key::DiskFree, &TJobResultRec::DiskFree, kMeasure},
    {jt::DiskFree, key::DiskSize, &TJobResultRec::DiskSize, kMeasure},
    {jt::FileSize, key::FileSizeMb, &TJobResultRec::FileSize, kMeasure},
    {jt::CPUUseage, key::CPUUseage, &TJobResultRec::CPUUseage, kMeasure},
    {jt::MemoryUseage, key::MemoryUseage, &TJobResultRec::MemoryUseage, kMeasure},
    {jt::Uptime, key::DaysUptime, &TJobResultRec::DaysUptime, kMeasure},
    {jt::FileAge, key::FileAge, &TJobResultRec::FileAge, kMeasure},
    {jt::Website, key::WebsiteReplied, &TJobResultRec::WebsiteReplied, kYesNo},
    {jt::AgentHeartBeat, key::AgentReplied, &TJobResultRec::AgentReplied, kYesNo},
    {jt::ServiceRunning, key::ServiceIsRunning, &TJobResultRec::ServiceIsRunning, kYesNo},
    {jt::HotfixInstalled, key::HotfixIsInstalled, &TJobResultRec::HotfixIsInstalled, kYesNo},
    {jt::ProcessRunning, key::ProcessIsRunning, &TJobResultRec::ProcessIsRunning, kYesNo},
}};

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
  bool known = false;
  for (const TValueField& value : kValueFields) {
    if (value.JobType != rec.JobType) continue;
    known = true;
    rec.*value.Field = ToInt32(doc.ReadInt(kResult, value.ResultKey, value.Missing));
  }
  if (!known) return std::nullopt;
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
