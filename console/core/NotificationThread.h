#pragma once
// Notification runs: one e-mail per pending notification row to its user, on a thread of its own.
// A run works only through the database interface's LoadNotifications, GetJobFromList, GetUser and
// DeleteNotification and the settings block's locked accessors. One run at a time.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "console/model/DateTimeText.h"
#include "platform/net/SmtpClient.h"

namespace harlune::model {
class TDBInterface;
class THLAdminCB;
}  // namespace harlune::model

namespace harlune::core {

struct TNotificationRunOutcome {
  int Sent = 0;      // mailed and deleted
  int Dropped = 0;   // the user's e-mail is disabled or the user is gone: deleted unsent
  int Kept = 0;      // the send failed: left for the next run
  std::string Error;  // the database error that ended the run early; empty when it ran to the end
  // Why the last failed send of the run failed: the server's reply or the error of the
  // conversation (never the password); empty when no send failed.
  std::string MailFailure;
  // The kind of that failure (platform::SmtpError::Kind), which a repeat of it has too.
  std::string MailFailureKind;
};

// One run over the rows pending at its start, in list order. A refused or failed send keeps its row;
// a database error ends the run there (rows not yet deleted stay) and is kept in the outcome. stop is
// looked at before each row, and aborts the send under way when it turns true (that row stays too).
TNotificationRunOutcome RunNotifications(model::TDBInterface& db, const model::THLAdminCB& settings,
                                         const model::TFormatSettings& format, const platform::SmtpOptions& smtp,
                                         const std::atomic<bool>& stop);

class THLNotificationThread {
 public:
  // Called on the run's thread with the outcome of each run when it has ended.
  using TRunEnded = std::function<void(const TNotificationRunOutcome&)>;

  THLNotificationThread(model::TDBInterface& db, const model::THLAdminCB& settings,
                        model::TFormatSettings format = model::TFormatSettings::FromLocale(),
                        platform::SmtpOptions smtp = {}, TRunEnded runEnded = {});
  // Stops the run under way (StopRuns) and waits for it.
  ~THLNotificationThread();
  THLNotificationThread(const THLNotificationThread&) = delete;
  THLNotificationThread& operator=(const THLNotificationThread&) = delete;

  // Starts a run; does nothing and returns false while one is under way or after StopRuns.
  bool StartNotificationThread();
  // Stops the run under way at once, aborting the send under way, and starts no more runs; the rows
  // not yet sent stay stored. Does not wait: RunUnderway tells when the run has ended.
  void StopRuns();
  bool RunUnderway() const;
  // How the last finished run went.
  TNotificationRunOutcome LastOutcome() const;

 private:
  void Execute();

  model::TDBInterface& DB;
  const model::THLAdminCB& Settings;
  const model::TFormatSettings Format;
  const platform::SmtpOptions Smtp;
  const TRunEnded RunEnded;

  mutable std::mutex Mutex;
  bool Underway = false;
  TNotificationRunOutcome Outcome;
  std::atomic<bool> StopRequested{false};
  std::thread Thread;
};

}  // namespace harlune::core
