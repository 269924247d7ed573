// Answer reception: the completion handler posts one record per answer, and the handler of
// agent replies.

#include <QCoreApplication>

#include "console/core/AdminCore.h"
#include "console/core/AdminTexts.h"
#include "console/core/AlarmTest.h"
#include "console/core/AnswerRecords.h"

namespace harlune::core {

namespace {

// The name of the first cached agent with that Id; empty when none is cached.
std::string CachedAgentName(const model::THLAgentList& agents, int32_t agentId) {
  const model::THLAgent* agent = agents.FindById(agentId);
  return agent != nullptr ? agent->AgentName : std::string();
}

}  // namespace

void TAdminCore::TMLProfileMainCommandReady(const messaging::Completion& completion) {
  try {
    if (!DBInterface) return;
    const int32_t actionType = ReadActionType(completion.document);
    if (protocol::IsActionType(actionType)) {
      auto rec = std::make_unique<TAgentReplyRec>(ReadAgentReply(completion));
      const int32_t agentId = rec->AgentId;
      QCoreApplication::postEvent(this, std::make_unique<TAgentReplyEvent>(std::move(rec)).release());
      // Posted first: the reply is handled even when the agent's name cannot be looked up.
      AgentFailures->CommandCompleted(AgentNameOf(agentId), completion);
      return;
    }
    const int32_t jobId = ReadJobId(completion.document);
    ClearRunning(jobId);
    const std::optional<TJobAnswer> answer = ReadJobResult(completion);
    if (answer) PostJobResult(answer->Rec);
    // The job's agent and name as the cache holds them; a job deleted meanwhile has none to tell.
    model::THLJob job;
    DBInterface->GetJobFromList(jobId, job);
    if (job.Agent.empty()) return;
    AgentFailures->CommandCompleted(job.Agent, completion);
    if (answer && (answer->Fault || !ValueMissing(answer->Rec)))
      AgentFailures->AnswerRead(job.Agent, job.Name, answer->Rec.JobType, answer->Fault);
  } catch (const std::exception& error) {
    ShowException(error);
  }
}

void TAdminCore::PostJobResult(const TJobResultRec& rec) {
  QCoreApplication::postEvent(this, std::make_unique<TJobResultEvent>(std::make_unique<TJobResultRec>(rec)).release());
}

void TAdminCore::HandleAgentReply(const TAgentReplyRec& rec) {
  if (!DBInterface) return;
  const std::string name = AgentNameOf(rec.AgentId);
  if (!rec.Answered) {
    // A request that timed out or never reached its agent changes nothing and starts nothing.
    Log->AddLogEntry(kLogNotice, text::AgentLine(name, text::kDidNotAnswer));
    return;
  }
  switch (rec.ActionType) {
    case protocol::action::GetVersion: {
      Log->AddLogEntry(kLogAnswer, text::AgentLine(name, std::string(text::kReportedVersion) + rec.AgentVersion));
      model::THLAgentList& agents = DBInterface->AgentList;
      for (model::THLAgent& agent : agents) {
        if (agent.Id != rec.AgentId) continue;
        agent.AgentLogEnabled = rec.AgentLogEnabled;
        agent.AgentVersion = rec.AgentVersion;
        View.DisplayAgents();
        break;
      }
      break;
    }
    case protocol::action::LoggingOn:
      Log->AddLogEntry(kLogAnswer, text::AgentLine(name, text::kStartedLogging));
      break;
    case protocol::action::LoggingOff:
      Log->AddLogEntry(kLogAnswer, text::AgentLine(name, text::kStoppedLogging));
      break;
    case protocol::action::ShutdownForUpgrade:
      Log->AddLogEntry(kLogAnswer, text::AgentLine(name, text::kShutDownForUpgrade));
      if (Options.StartDeploymentThread) {
        // The host comes from the cache only: an agent that is gone gives no host to deploy to.
        Options.StartDeploymentThread(CachedAgentName(DBInterface->AgentList, rec.AgentId), rec.DepUserName,
                                      rec.DepPassword, rec.DepType);
      }
      break;
    default:
      break;
  }
}

}  // namespace harlune::core
