#pragma once
// The records that reach the main thread as posted events: a job answer, an agent's reply to an
// action, and a deployment's progress. The event owns its record, so the record is freed when the
// event is, also when handling it fails.

#include <QEvent>

#include <cstdint>
#include <memory>
#include <string>

namespace harlune::core {

inline constexpr int WM_USER = 0x0400;
inline constexpr int WM_JOBRESULT = WM_USER + 2503;
inline constexpr int WM_AGENTREPLY = WM_USER + 2504;
inline constexpr int WM_DEPLOYPROGRESS = WM_USER + 2505;

// A job answer: JobId, JobType and the one value field of its type; every other field stays 0.
// Yes/no values are 0 or 1, 2 when absent; measures are whole units, -1 when absent.
struct TJobResultRec {
  int32_t AgentReplied = 0;
  int32_t CPUUseage = 0;
  int32_t DaysUptime = 0;
  int32_t DiskFree = 0;
  int32_t DiskSize = 0;
  int32_t FileAge = 0;
  int32_t FileExists = 0;
  int32_t FileSize = 0;
  int32_t FolderSize = 0;
  int32_t HostReplied = 0;
  int32_t HotfixIsInstalled = 0;
  int32_t JobId = 0;
  int32_t JobType = 0;
  int32_t MemoryUseage = 0;
  int32_t ProcessIsRunning = 0;
  int32_t ServiceIsRunning = 0;
  int32_t WebsiteReplied = 0;
};

// An agent's reply to a queued action. Answered is false when the action timed out or could not
// be delivered. The deployment credentials are the console's own copy of what it queued.
struct TAgentReplyRec {
  int32_t ActionType = 0;
  int32_t DepType = 0;
  int32_t AgentId = 0;
  bool AgentLogEnabled = false;
  std::string AgentVersion;  // at most kAgentVersionCapacity characters
  std::string DepUserName;
  std::string DepPassword;
  bool Answered = true;
};
inline constexpr std::size_t kAgentVersionCapacity = 20;

// One progress line of a deployment. Host is cut to kDeployHostCapacity characters and Text to
// kDeployTextCapacity when the record is made (MakeDeployProgressRec in DeploymentRules.h).
struct TDeployProgressRec {
  std::string Host;
  int32_t Kind = 0;
  std::string Text;
};
inline constexpr std::size_t kDeployHostCapacity = 20;
inline constexpr std::size_t kDeployTextCapacity = 250;

// A posted record of type Record travelling as a QEvent of the given number.
template <typename Record, int Number>
class TPostedRecordEvent : public QEvent {
 public:
  explicit TPostedRecordEvent(std::unique_ptr<Record> record)
      : QEvent(static_cast<QEvent::Type>(Number)), Rec(std::move(record)) {}
  static constexpr QEvent::Type EventType() { return static_cast<QEvent::Type>(Number); }
  std::unique_ptr<Record> Rec;
};

using TJobResultEvent = TPostedRecordEvent<TJobResultRec, WM_JOBRESULT>;
using TAgentReplyEvent = TPostedRecordEvent<TAgentReplyRec, WM_AGENTREPLY>;
using TDeployProgressEvent = TPostedRecordEvent<TDeployProgressRec, WM_DEPLOYPROGRESS>;

}  // namespace harlune::core
