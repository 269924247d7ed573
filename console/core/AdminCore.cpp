/*
 * Implements TAdminCore's construction and teardown, the error guard that every timer and
 * posted-event callback runs through, and the pause counting of the run timer. It also covers job
 * and filter selection and the logging of a notification run's outcome. Errors raised inside
 * Guarded reach ShowException, which opens at most one box at a time and logs the others. The
 * destructor releases the members in a fixed order so that nothing outlives what it uses.
 */
#include "console/core/AdminCore.h"

#include <utility>

#include "console/core/AdminCoreResultView.h"
#include "console/core/AdminTexts.h"
#include "console/core/DatabaseUpgradeRun.h"
#include "console/core/NotificationThread.h"

namespace harlune::core {

TAdminCore::TAdminCore(IAdminPrompts& prompts, IAdminView& view, TAdminCoreOptions options, QObject* parent)
    : QObject(parent),
      Settings(std::make_unique<model::THLAdminCB>()),
      Prompts(prompts),
      View(view),
      Options(std::move(options)),
      JobPacer(Options.Pacing) {
  // Log reads *Settings, which the initializer list has already created, and AgentFailures holds
  // *Log, so these two lines must stay in this order.
  Log = std::make_unique<TLogList>(*Settings, model::TDateTimeTextContext{LocalClockOf(Options.Clock), Options.Format});
  AgentFailures = std::make_unique<TAgentFailureLog>(*Log);
  tmrRunJobs.setInterval(1000);
  tmrRefreshJobs.setInterval(60000);
  // Each timeout goes through Guarded, so an error becomes an error box or log line instead of
  // escaping from the Qt slot.
  connect(&tmrRunJobs, &QTimer::timeout, this, [this] { Guarded([this] { tmrRunJobsTimer(); }); });
  connect(&tmrRefreshJobs, &QTimer::timeout, this, [this] { Guarded([this] { tmrRefreshJobsTimer(); }); });
}

TAdminCore::~TAdminCore() {
  // The timers are stopped before the sender, listener, notification thread, result handler and
  // result view go. DBInterface is released last because those parts work on it.
  UpgradeRun.reset();  // waits for the upgrade, which works on the interface
  tmrRunJobs.stop();
  tmrRefreshJobs.stop();
  // The sender's last completions are queued to this object and dropped with it.
  Sender.reset();
  Listener.reset();
  NotificationThread.reset();
  ResultHandler.reset();
  ResultView.reset();
  DBInterface.reset();
}

void TAdminCore::Guarded(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& error) {
    ShowException(error);
  }
}

void TAdminCore::Continue(std::chrono::milliseconds after, void (TAdminCore::*step)()) {
  // Binding the single-shot timer to this drops the pending step if the core is destroyed first.
  QTimer::singleShot(after, this, [this, step] { Guarded([this, step] { (this->*step)(); }); });
}

void TAdminCore::ShowException(const std::exception& error) {
  // A second error while the box is open is logged on one line instead of opening another box.
  if (ErrorBoxOpen) {
    Log->AddLogEntry(kLogNotice, std::string(text::kErrorLinePrefix) + OneLine(error.what()));
    return;
  }
  ErrorBoxOpen = true;
  try {
    Prompts.ShowInformation(std::string(text::kErrorPrefix) + error.what());
  } catch (...) {
    // The flag is cleared before rethrowing, so a failing box does not silence every later error.
    ErrorBoxOpen = false;
    throw;
  }
  ErrorBoxOpen = false;
}

bool TAdminCore::event(QEvent* event) {
  if (event->type() == TJobResultEvent::EventType()) {
    auto& posted = static_cast<TJobResultEvent&>(*event);
    // A posted event without a record is still consumed (true) and does nothing.
    if (posted.Rec) Guarded([&] { HandleJobResult(*posted.Rec); });
    return true;
  }
  if (event->type() == TAgentReplyEvent::EventType()) {
    auto& posted = static_cast<TAgentReplyEvent&>(*event);
    if (posted.Rec) Guarded([&] { HandleAgentReply(*posted.Rec); });
    return true;
  }
  return QObject::event(event);
}

void TAdminCore::HandleJobResult(const TJobResultRec& rec) {
  if (ResultHandler) ResultHandler->HandleJobResult(rec);
}

// ---- Run timer ----

void TAdminCore::SetRunTimerOn(bool on) {
  RunTimerOn = on;
  // Example: Pause, Pause, then SetRunTimerOn(true) leaves the timer stopped. The first Resume
  // brings the count to 1 and it stays off; the second brings it to 0 and starts it, unless
  // Closing is set.
  if (on && RunTimerPauses == 0) {
    tmrRunJobs.start();
  } else if (!on) {
    tmrRunJobs.stop();
  }
}

void TAdminCore::PauseRunTimer() {
  ++RunTimerPauses;
  tmrRunJobs.stop();
}

void TAdminCore::ResumeRunTimer() {
  // An unmatched resume cannot push the count below zero.
  if (RunTimerPauses > 0) --RunTimerPauses;
  if (RunTimerPauses == 0 && RunTimerOn && !Closing) tmrRunJobs.start();
}

void TAdminCore::tmrRunJobsTimer() {
  // Each tick sends the queued actions first; the job pass runs only as the follow-up of that
  // sending pass.
  SendQueuedActions([this] { RunDueJobs(); });
}

// ---- Selection ----

void TAdminCore::SelectJob(int32_t jobId) {
  SelectedJobId = jobId;
  // The name is looked up only with a database present and a real Id; otherwise it is cleared.
  SelectedJobName = DBInterface && jobId != kNoSelection ? DBInterface->GetJobName(jobId) : std::string();
  View.SelectJob(jobId);
}

void TAdminCore::SelectFilter(int32_t filterId) {
  SelectedFilterId = filterId;
  View.SelectFilter(filterId);
}

uint16_t TAdminCore::ListenerBoundPort() const { return Listener ? Listener->BoundPort() : 0; }

std::string TAdminCore::AgentNameOf(int32_t agentId) { return DBInterface->GetAgentName(agentId); }

bool TAdminCore::NotificationRunUnderway() const { return NotificationThread && NotificationThread->RunUnderway(); }

void TAdminCore::MailRunEnded(const TNotificationRunOutcome& outcome) {
  if (outcome.MailFailure.empty()) {
    // On success, the count of suppressed repeats is logged only when mail actually went out.
    if (outcome.Sent > 0) {
      if (const int repeats = MailFailures.Succeeded(); repeats > 0)
        Log->AddLogEntry(kLogNotice, text::MailFailedAgain(repeats));
    }
    return;
  }
  // On failure, the condenser decides whether to log a pending repeat count and whether this
  // failure itself gets a line.
  const TFailureCondenser::TStep step = MailFailures.Failed(outcome.MailFailureKind);
  if (step.EndedRepeats > 0) Log->AddLogEntry(kLogNotice, text::MailFailedAgain(step.EndedRepeats));
  if (step.LogFailure) Log->AddLogEntry(kLogNotice, text::MailNotSent(OneLine(outcome.MailFailure)));
}

void TAdminCore::StartNotificationThread() {
  if (NotificationThread) NotificationThread->StartNotificationThread();
}

}  // namespace harlune::core
