// The closing wait: the console stops sending and closes once no job and no action awaits its
// agent's answer (bounded by the job time-out), after the notification run under way has ended.

#include "console/core/AdminCore.h"
#include "console/core/AdminTexts.h"
#include "console/core/NotificationThread.h"

namespace harlune::core {

void TAdminCore::Close() {
  if (FormCloseQuery()) View.CloseWindow();
}

bool TAdminCore::FormCloseQuery() {
  if (ClosingDone) return true;
  if (ClosingStarted) return false;
  ClosingStarted = true;
  Closing = true;
  tmrRunJobs.stop();
  Log->AddLogEntry(2, std::string(text::kShuttingDown));
  const int64_t timeoutMs = static_cast<int64_t>(Settings->JobCommandTimeout) * protocol::kMillisecondsPerSecond;
  ClosingDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs) + Options.ClosingGrace;
  Continue(Options.ClosingPoll, &TAdminCore::CheckClosing);
  return false;
}

void TAdminCore::CheckClosing() {
  bool waiting = false;
  if (DBInterface) {
    const model::THLJobList& jobs = DBInterface->JobList;
    for (int32_t i = 0; i < jobs.Count() && !waiting; ++i) {
      if (jobs.GetItem(i).Running != 1) continue;
      waiting = true;
      if (!JobWaitLogged) Log->AddLogEntry(2, text::WaitingForJob(jobs.GetItem(i).Name));
      JobWaitLogged = true;
    }
  }
  if (!waiting) {
    for (int32_t i = 0; i < ActionQueue.Count() && !waiting; ++i) {
      if (ActionQueue.At(i).InProgress != 1) continue;
      waiting = true;
      if (!ActionWaitLogged) Log->AddLogEntry(2, text::WaitingForAction(ActionQueue.At(i).DisplayText));
      ActionWaitLogged = true;
    }
  }
  if (!waiting && !ActionsUnderWay.empty()) {
    waiting = true;
    if (!ActionWaitLogged) Log->AddLogEntry(2, text::WaitingForAction(ActionsUnderWay.begin()->second));
    ActionWaitLogged = true;
  }
  if (waiting && std::chrono::steady_clock::now() < ClosingDeadline) {
    Continue(Options.ClosingPoll, &TAdminCore::CheckClosing);
    return;
  }
  if (waiting) Log->AddLogEntry(2, text::ClosingGaveUp());
  FinishClosing();
}

void TAdminCore::FinishClosing() {
  // The notification run works on the database interface: it ends before the interface goes.
  if (NotificationThread) NotificationThread->WaitForRun(Options.NotificationWaitLimit);
  ClosingDone = true;
  tmrRefreshJobs.stop();
  Guarded([this] { View.SaveLayout(); });
  Listener.reset();
  emit Closed();
  View.CloseWindow();
}

}  // namespace harlune::core
