// The agent action queue: queueing, and the sending pass over the queue, newest first, one
// action per pause.

#include "console/core/AdminCore.h"
#include "console/core/AdminTexts.h"
#include "console/core/CommandMessages.h"
#include "console/core/JobSchedule.h"

namespace harlune::core {

// Builds the action with the agent's name looked up by Id, leaves DisplayText at its default and
// only appends it; nothing goes out until SendQueuedActions runs a pass.
void TAdminCore::QueueAgentAction(int32_t agentId, int32_t actionType) {
  auto action = std::make_unique<model::THLAction>();
  action->ActionType = actionType;
  action->AgentId = agentId;
  action->AgentName = DBInterface->GetAgentName(agentId);
  ActionQueue.Append(std::move(action));
}

// Unlike QueueAgentAction, the agent name is taken as given, not looked up, and the deployment
// type and credentials travel on the action itself.
void TAdminCore::QueueDeployAction(int32_t depType, const std::string& agentName, int32_t actionType, int32_t agentId,
                                   const std::string& password, const std::string& userName) {
  auto action = std::make_unique<model::THLAction>();
  action->ActionType = actionType;
  action->DepType = depType;
  action->AgentName = agentName;
  action->AgentId = agentId;
  action->DepPassword = password;
  action->DepUserName = userName;
  ActionQueue.Append(std::move(action));
}

void TAdminCore::SendQueuedActions(std::function<void()> then) {
  // A pass already under way only records the request, and EndActionPass starts one more pass; the
  // callback then runs at once, not after that later pass.
  if (ActionPass) {
    ActionPassRequested = true;
    if (then) then();
    return;
  }
  // The run timer stays paused for the whole pass; EndActionPass resumes it.
  PauseRunTimer();
  ActionPass.emplace();
  ActionPass->Then = std::move(then);
  // Serials are taken newest first, so a queue holding serials 5, 6, 7 is visited 7, 6, 5; serials
  // rather than indexes, because sends remove entries while the pass runs.
  for (int32_t i = ActionQueue.Count() - 1; i >= 0; --i) ActionPass->Serials.push_back(ActionQueue.SerialAt(i));
  ContinueActionPass();
}

void TAdminCore::ContinueActionPass() {
  if (!ActionPass) return;
  try {
    while (ActionPass->Next < ActionPass->Serials.size()) {
      const TActionSerial serial = ActionPass->Serials[ActionPass->Next];
      // While closing, every serial counts as gone, so the loop drains without sending.
      const int32_t index = Closing ? -1 : ActionQueue.IndexOf(serial);
      if (index < 0 || ActionQueue.At(index).InProgress == 1) {
        ActionPass->Paused = false;
        ++ActionPass->Next;
        continue;
      }
      // Two visits per sendable action: the first schedules a return after the pacing delay and
      // leaves, the second sends, so three sendable actions cost three pauses.
      if (!ActionPass->Paused) {
        ActionPass->Paused = true;
        Continue(Options.Pacing, &TAdminCore::ContinueActionPass);
        return;
      }
      ActionPass->Paused = false;
      // Next moves on before the send, so neither a false return nor an exception visits this
      // serial again.
      ++ActionPass->Next;
      if (!SendAction(serial)) break;  // a failed send ends the pass; the rest wait for the next
    }
  } catch (...) {
    // An exception ends the pass without running the callback, then propagates.
    EndActionPass(false);
    throw;
  }
  EndActionPass(true);
}

void TAdminCore::EndActionPass(bool runThen) {
  // The callback is moved out first, because resetting the pass destroys it.
  std::function<void()> then = std::move(ActionPass->Then);
  ActionPass.reset();
  ResumeRunTimer();
  emit ActionPassFinished();
  // A pass asked for meanwhile starts here without a callback, before this pass's own callback
  // runs.
  if (ActionPassRequested && !Closing) {
    ActionPassRequested = false;
    SendQueuedActions();
  }
  if (runThen && then) then();
}

bool TAdminCore::SendAction(TActionSerial serial) {
  // The caller has found the serial in the queue, so the index is valid here.
  model::THLAction& action = ActionQueue.At(ActionQueue.IndexOf(serial));
  ++action.Attempts;
  Log->AddLogEntry(kLogSent, text::SendingAction(action.DisplayText, action.AgentName));
  messaging::CommandMessage message = BuildActionCommand(action);
  const std::string host = CommandHost(action.AgentName, ThisComputerName);
  // The caption is copied because the reference to the action dangles once it is removed below.
  const std::string caption = action.DisplayText;
  action.InProgress = 1;
  try {
    Sender->Send(host, Options.AgentPort, std::move(message),
                 std::chrono::milliseconds(protocol::kActionCommandTimeoutMs),
                 [this, serial](messaging::Completion completion) {
                   // Leaving ActionsUnderWay is what lets the closing wait stop naming this
                   // action.
                   ActionsUnderWay.erase(serial);
                   TMLProfileMainCommandReady(completion);
                 });
  } catch (const std::exception&) {
    // A failed send clears InProgress on every queued action, not only this one; the action is
    // dropped once Attempts reaches the maximum, so with a maximum of 3 the third failure removes
    // it.
    for (int32_t i = 0; i < ActionQueue.Count(); ++i) ActionQueue.At(i).InProgress = 0;
    if (action.Attempts >= Settings->GetMaxActionAttempts()) ActionQueue.Remove(serial);
    return false;
  }
  ActionsUnderWay.emplace(serial, caption);
  // A written action leaves the queue; only its caption stays in ActionsUnderWay until the answer
  // comes.
  ActionQueue.Remove(serial);
  return true;
}

}  // namespace harlune::core
