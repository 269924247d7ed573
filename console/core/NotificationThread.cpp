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

struct TMailFailure {
  std::string Text;  // empty when the server took the message
  std::string Kind;
};

// Why the server did not take the message: a refusal with the server's reply, or the error of a
// broken conversation.
TMailFailure TrySend(const TMailServer& server, const std::string& recipient, const std::string& subject,
                     const std::string& body, const platform::SmtpOptions& smtp) {
  try {
    platform::SmtpReport refusal;
    if (model::SendEmail(server.User, server.Password, server.From, recipient, subject, server.Host, server.Port,
                         body, smtp, &refusal))
      return {};
    return {"The mail server " + server.Host + " refused the e-mail: " + refusal.reply, std::move(refusal.kind)};
  } catch (const platform::SmtpError& error) {
    return {error.what(), error.Kind()};
  } catch (const std::exception& error) {
    return {error.what(), error.what()};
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
      TMailFailure failure = TrySend(server, user.SMTPEmail, NotificationSubject(job.Name, row.SuccessfulResult, time),
                                     NotificationBody(job.Name, row.SuccessfulResult, time), stoppable);
      if (failure.Text.empty()) {
        db.DeleteNotification(row.Id);
        ++outcome.Sent;
      } else {
        ++outcome.Kept;
        if (!stop) {  // a stopped send is no mail failure
          outcome.MailFailure = std::move(failure.Text);
          outcome.MailFailureKind = std::move(failure.Kind);
        }
      }
    }
  } catch (const std::exception& error) {
    outcome.Error = error.what();
  }
  return outcome;
}

THLNotificationThread::THLNotificationThread(model::TDBInterface& db, const model::THLAdminCB& settings,
                                             model::TFormatSettings format, platform::SmtpOptions smtp,
                                             TRunEnded runEnded)
    : DB(db), Settings(settings), Format(std::move(format)), Smtp(std::move(smtp)), RunEnded(std::move(runEnded)) {}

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
  if (RunEnded) RunEnded(outcome);
  std::lock_guard lock(Mutex);
  Outcome = std::move(outcome);
  Underway = false;
}

}  // namespace harlune::core
