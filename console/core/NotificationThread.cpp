#include "console/core/NotificationThread.h"

#include <exception>

#include "console/core/NotificationMail.h"
#include "console/model/DBInterface.h"
#include "console/model/HLAdminCB.h"
#include "console/model/SendEmail.h"

namespace harlune::core {

namespace {

// The mail server settings, read once per run through the locked accessors.
struct TMailServer {
  std::string User, Password, From, Host, Port;

  explicit TMailServer(const model::THLAdminCB& settings)
      : User(settings.GetSMTPUser()),
        Password(settings.GetSMTPPassword()),
        From(settings.GetSMTPMailFrom()),
        Host(settings.GetSMTPServer()),
        Port(settings.GetSMTPPort()) {}
};

// True when the server took the message; a refusal or a broken conversation is a failed send.
bool TrySend(const TMailServer& server, const std::string& recipient, const std::string& subject,
             const std::string& body, const platform::SmtpOptions& smtp) {
  try {
    return model::SendEmail(server.User, server.Password, server.From, recipient, subject, server.Host, server.Port,
                            body, smtp);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

TNotificationRunOutcome RunNotifications(model::TDBInterface& db, const model::THLAdminCB& settings,
                                         const model::TFormatSettings& format, const platform::SmtpOptions& smtp,
                                         const std::atomic<bool>& stop) {
  TNotificationRunOutcome outcome;
  platform::SmtpOptions stoppable = smtp;
  stoppable.abort = &stop;
  try {
    model::THLNotificationList pending;
    db.LoadNotifications(pending);
    const TMailServer server(settings);
    for (const model::THLNotification& row : pending) {
      if (stop) break;
      model::THLJob job;
      db.GetJobFromList(row.JobId, job);
      model::THLUser user;
      db.GetUser(row.UserId, user);
      // A disabled user's row is dropped unsent, and so is the row of a user that no longer exists
      // (it has no address to send to and would be retried at every run).
      if (!user.Selected || user.Id == -1) {
        db.DeleteNotification(row.Id);
        ++outcome.Dropped;
        continue;
      }
      const std::string time = model::TimeToStr(row.NotificationDTime, format);
      if (TrySend(server, user.SMTPEmail, NotificationSubject(job.Name, row.SuccessfulResult, time),
                  NotificationBody(job.Name, row.SuccessfulResult, time), stoppable)) {
        db.DeleteNotification(row.Id);
        ++outcome.Sent;
      } else {
        ++outcome.Kept;
      }
    }
  } catch (const std::exception& error) {
    outcome.Error = error.what();
  }
  return outcome;
}

THLNotificationThread::THLNotificationThread(model::TDBInterface& db, const model::THLAdminCB& settings,
                                             model::TFormatSettings format, platform::SmtpOptions smtp)
    : DB(db), Settings(settings), Format(std::move(format)), Smtp(std::move(smtp)) {}

THLNotificationThread::~THLNotificationThread() {
  StopRuns();
  if (Thread.joinable()) Thread.join();
}

bool THLNotificationThread::StartNotificationThread() {
  std::lock_guard lock(Mutex);
  if (Underway || StopRequested) return false;
  if (Thread.joinable()) Thread.join();  // the last run has ended; only its thread is left
  Underway = true;
  Thread = std::thread([this] { Execute(); });
  return true;
}

void THLNotificationThread::StopRuns() { StopRequested = true; }

bool THLNotificationThread::RunUnderway() const {
  std::lock_guard lock(Mutex);
  return Underway;
}

TNotificationRunOutcome THLNotificationThread::LastOutcome() const {
  std::lock_guard lock(Mutex);
  return Outcome;
}

void THLNotificationThread::Execute() {
  TNotificationRunOutcome outcome = RunNotifications(DB, Settings, Format, Smtp, StopRequested);
  std::lock_guard lock(Mutex);
  Outcome = std::move(outcome);
  Underway = false;
}

}  // namespace harlune::core
