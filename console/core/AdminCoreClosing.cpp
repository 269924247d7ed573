// The closing sequence: the console stops sending and stops its mail run at once, then closes once
// no job and no action awaits its agent's answer (bounded by the job time-out) and the mail run has
// ended. Commands not yet written (waiting for a name lookup or a connection) are given up at once:
// no answer can come for them. Every wait is a state looked at again from a timer; nothing here
// blocks the main thread.

#include "console/core/AdminCore.h"
#include "console/core/AdminTexts.h"
#include "console/core/DatabaseUpgradeRun.h"
#include "console/core/NotificationThread.h"

namespace harlune::core {

void TAdminCore::Close() {
  if (FormCloseQuery()) View.CloseWindow();
}

bool TAdminCore::FormCloseQuery() {
  if (ClosingDone) return true;
  if (ClosingStarted) {
    // Asked again while waiting: the window says what it waits for, and keeps saying it.
    CloseAskedAgain = true;
    ShowClosingWait();
    return false;
  }
  ClosingStarted = true;
  Closing = true;
  tmrRunJobs.stop();
  if (Sender) Sender->CancelUnwritten();
  // The transfer under way ends at once; the rows not yet sent stay for the next start.
  if (NotificationThread) NotificationThread->StopRuns();
  Log->AddLogEntry(kLogNotice, std::string(text::kShuttingDown));
  const int64_t timeoutMs = static_cast<int64_t>(Settings->JobCommandTimeout) * protocol::kMillisecondsPerSecond;
  ClosingDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs) + Options.ClosingGrace;
  Continue(Options.ClosingPoll, &TAdminCore::CheckClosing);
  return false;
}

std::string TAdminCore::AwaitedAnswer() {
  if (DatabaseOpen()) {
    const model::THLJobList& jobs = DBInterface->JobList;
    for (const model::THLJob& job : jobs) {
      if (job.Running != 1) continue;
      std::string waiting = text::WaitingForJob(job.Name);
      if (!JobWaitLogged) Log->AddLogEntry(kLogNotice, waiting);
      JobWaitLogged = true;
      return waiting;
    }
  }
  std::string action;
  for (int32_t i = 0; i < ActionQueue.Count() && action.empty(); ++i) {
    if (ActionQueue.At(i).InProgress == 1) action = ActionQueue.At(i).DisplayText;
  }
  if (action.empty() && ActionsUnderWay.empty()) return {};
  std::string waiting = text::WaitingForAction(action.empty() ? ActionsUnderWay.begin()->second : action);
  if (!ActionWaitLogged) Log->AddLogEntry(kLogNotice, waiting);
  ActionWaitLogged = true;
  return waiting;
}

void TAdminCore::CheckClosing() {
  ClosingWait = AnswersGivenUp ? std::string() : AwaitedAnswer();
  if (!ClosingWait.empty() && std::chrono::steady_clock::now() >= ClosingDeadline) {
    Log->AddLogEntry(kLogNotice, text::ClosingGaveUp());
    AnswersGivenUp = true;
    ClosingWait.clear();
  }
  if (ClosingWait.empty() && NotificationRunUnderway()) ClosingWait = std::string(text::kWaitingForMailRun);
  // The upgrade works on the database interface until it ends; a cut-off upgrade would be
  // finished by the next start, but the interface must not go while the thread uses it.
  if (ClosingWait.empty() && DatabaseUpgradeUnderway()) ClosingWait = std::string(text::kWaitingForDatabaseUpgrade);
  if (CloseAskedAgain) ShowClosingWait();
  if (!ClosingWait.empty()) {
    Continue(Options.ClosingPoll, &TAdminCore::CheckClosing);
    return;
  }
  FinishClosing();
}

void TAdminCore::ShowClosingWait() {
  const std::string caption = text::ClosingCaption(MainCaption(), ClosingWait);
  if (caption == ClosingCaptionShown) return;
  ClosingCaptionShown = caption;
  View.SetCaption(caption);
}

void TAdminCore::FinishClosing() {
  ClosingDone = true;
  tmrRefreshJobs.stop();
  if (LayoutRestored) Guarded([this] { View.SaveLayout(); });
  Listener.reset();
  emit Closed();
  View.CloseWindow();
}

}  // namespace harlune::core
