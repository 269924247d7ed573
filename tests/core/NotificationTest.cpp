// Notification decisions, the re-notification time, queued rows per user, the mail texts and the
// notification runs against a local SMTP server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "console/core/NotificationDecision.h"
#include "console/core/NotificationMail.h"
#include "console/core/NotificationQueue.h"
#include "console/core/NotificationThread.h"
#include "tests/core/ResultPathFixture.h"
#include "tests/fixtures/SmtpServerProcess.h"

namespace harlune::testing {
namespace {

using core::TJobResultRec;
using model::THLJob;
using R = TJobResultRec;

// The same fixed "now" as the re-notification arithmetic. kMinute is one minute in days, so 10 *
// kMinute is the 10-minute re-notification interval.
constexpr model::TDateTime kNow = 46000.5;
constexpr double kMinute = 1.0 / 1440.0;
// A marker inside the table only. The test compares it exactly and swaps it for
// model::kNoRenotifyTime instead of using it as an offset.
constexpr double kNotPending = 1e6;  // the re-notification time of a job that has none pending
// The instant matching kNow, so the decisions and kNow-based expectations describe the same
// moment.
const model::TInstant kNowInstant = model::EarliestInstantOf(kNow);

// ---- Pure decisions ----

struct DecisionCase {
  const char* Name;
  bool Notify;
  bool Renotify;
  bool LastSuccess;
  // A job that never ran gets kZeroDateTime as its last run time instead of a minute ago.
  bool NeverRan;
  // For example, 5 puts the time five minutes ahead (not yet due), 0 at now, and -3 three minutes
  // overdue.
  double RenotifyAtMinutes;  // relative to now; large for "not pending"
  bool Success;
  bool Due;
  bool TimeMoves;
};

void PrintTo(const DecisionCase& c, std::ostream* os) { *os << c.Name; }

class DecisionTable : public ::testing::TestWithParam<DecisionCase> {};

// NotificationDue is asked before SetRenotifyTime, because setting the time first would change
// what "due" means for the re-notify cases.
TEST_P(DecisionTable, DecidesAndMovesTheRenotifyTime) {
  const DecisionCase& c = GetParam();
  THLJob job;
  job.NotifyOnFailure = c.Notify;
  job.RenotifyOnFailure = c.Renotify;
  job.RenotifyOnFailureEvery = 10;
  job.LastResultSuccess = c.LastSuccess;
  job.LastRunTime = c.NeverRan ? model::kZeroDateTime : kNow - kMinute;
  job.RenotifyOnFailureTime =
      c.RenotifyAtMinutes == kNotPending ? model::kNoRenotifyTime : kNow + c.RenotifyAtMinutes * kMinute;
  EXPECT_EQ(core::NotificationDue(job, c.Success, kNowInstant), c.Due);
  // Saved so that an unmoved time can be compared exactly, not just nearly.
  const double before = job.RenotifyOnFailureTime;
  core::SetRenotifyTime(job, c.Success, kNowInstant);
  if (c.TimeMoves)
    EXPECT_NEAR(job.RenotifyOnFailureTime, kNow + 10 * kMinute, 1e-9);
  else
    EXPECT_EQ(job.RenotifyOnFailureTime, before);
}

// With notification on, a first answer is always told. A change of outcome is told. A repeated
// failure is told only with re-notify on and its time reached, which then moves the time on. A
// recovery with re-notify on moves the time as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecisionTable,
    ::testing::Values(
        DecisionCase{"NotifyOffNeverQueues", false, true, true, false, kNotPending, false, false, false},
        DecisionCase{"NotifyOffNewJob", false, false, false, true, kNotPending, true, false, false},
        DecisionCase{"NewJobFirstSuccess", true, false, false, true, kNotPending, true, true, false},
        DecisionCase{"NewJobFirstFailureSetsTheTime", true, true, false, true, kNotPending, false, true, true},
        DecisionCase{"NewJobFirstFailureRenotifyOff", true, false, false, true, kNotPending, false, true, false},
        DecisionCase{"ChangeToFailure", true, false, true, false, kNotPending, false, true, false},
        DecisionCase{"ChangeToFailureWithRenotify", true, true, true, false, kNotPending, false, true, true},
        DecisionCase{"RepeatedFailureBeforeTime", true, true, false, false, 5, false, false, false},
        DecisionCase{"RepeatedFailureAtTime", true, true, false, false, 0, false, true, true},
        DecisionCase{"RepeatedFailureAfterTime", true, true, false, false, -3, false, true, true},
        DecisionCase{"RepeatedFailureRenotifyOff", true, false, false, false, -3, false, false, false},
        DecisionCase{"RecoveryWithRenotify", true, true, false, false, -3, true, true, true},
        DecisionCase{"RepeatedSuccess", true, true, true, false, -3, true, false, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// With the time at kNow, the job is due at now but not one minute before. Setting either a
// successful last result or re-notify off makes it not due.
TEST(RenotifyDue, NeedsALastingFailureRenotifyOnAndItsTime) {
  THLJob job;
  job.RenotifyOnFailure = true;
  job.RenotifyOnFailureEvery = 10;
  job.RenotifyOnFailureTime = kNow;
  EXPECT_TRUE(core::RenotifyDue(job, kNowInstant));
  EXPECT_FALSE(core::RenotifyDue(job, kNowInstant - std::chrono::minutes(1)));
  job.LastResultSuccess = true;
  EXPECT_FALSE(core::RenotifyDue(job, kNowInstant));
  job.LastResultSuccess = false;
  job.RenotifyOnFailure = false;
  EXPECT_FALSE(core::RenotifyDue(job, kNowInstant));
}

// The success subject has no " -" after the product name. Both bodies start with, and the failure
// body separates its lines by, a bare '\r'.
TEST(NotificationMail, SubjectAndBodyPerOutcome) {
  EXPECT_EQ(core::NotificationSubject("Disk C", true, "14:05:33"), "Harlune \"Disk C\" SUCCESSFUL - 14:05:33");
  EXPECT_EQ(core::NotificationSubject("Disk C", false, "14:05:33"), "Harlune - \"Disk C\" FAILED - 14:05:33");
  EXPECT_EQ(core::NotificationBody("Disk C", true, "14:05:33"),
            "\r14:05:33: Harlune reports that the Job: \"Disk C\" has been successful.");
  EXPECT_EQ(core::NotificationBody("Disk C", false, "14:05:33"),
            "\r14:05:33: Harlune reports that the Job: \"Disk C\" has FAILED.\r\r Another email will be sent when "
            "this status changes");
}

// ---- Sequences through the result handler ----

class NotificationSequence : public ResultPathTest {
 protected:
  // The notification rows in the order stored: 'S' for success, 'F' for failure.
  std::string Rows() {
    std::string rows;
    // Ordering by Id gives the rows in the order the result handler queued them. Anything other
    // than "T" counts as a failure.
    for (const auto& row : raw_->Rows("SELECT SuccessfulResult FROM HLNotifications ORDER BY Id"))
      rows += row.at(0) == "T" ? 'S' : 'F';
    return rows;
  }
  // In this mapping HostReplied 0 is a reply, so a failed ping is stored as 1.
  void Ping(int32_t id, bool replied) { Handle(Answer(id, 1, &R::HostReplied, replied ? 0 : 1)); }
  // A user and a ping job answering every minute that notifies and re-notifies every `every`
  // minutes; it has never run.
  int32_t AddRemindingPing(int32_t every) {
    AddUser("ann", true);
    model::THLJob job;
    job.JobType = 1;
    // An interval of one minute, matching the tests that move now_ one minute per answer.
    job.RunEveryXMinutes = 1;
    job.NotifyOnFailure = true;
    job.RenotifyOnFailure = true;
    job.RenotifyOnFailureEvery = every;
    return AddJob(job);
  }
};

// The answers succeed, fail, fail, succeed, succeed. Only the first answer and the two changes
// queue a row; the repeats queue nothing.
TEST_F(NotificationSequence, OutcomeChangesAreToldOnce) {
  AddUser("ann", true);
  const int32_t id = AddJobOfType(1, true);
  for (bool replied : {true, false, false, true, true}) {
    Ping(id, replied);
    now_ += kMinute;
  }
  EXPECT_EQ(Rows(), "SFS");  // the first answer, the change to failure, the recovery
}

TEST_F(NotificationSequence, AJobWithNotificationOffNeverQueues) {
  AddUser("ann", true);
  // The second argument is the job's notification switch, here off, so no answer queues a row.
  const int32_t id = AddJobOfType(1, false);
  for (bool replied : {true, false, true}) Ping(id, replied);
  EXPECT_EQ(Rows(), "");
}

TEST_F(NotificationSequence, FileJobsTellWhatTheyStore) {
  // A file-must-not-exist job without a rule whose file is there fails every time: one mail.
  AddUser("ann", true);
  // With FileExists 0 this job type fails. Three identical failures queue one row, and the stored
  // last result becomes a failure.
  const int32_t id = AddJobOfType(3, true);
  for (int i = 0; i < 3; ++i) Handle(Answer(id, 3, &R::FileExists, 0));
  EXPECT_EQ(Rows(), "F");
  EXPECT_FALSE(StoredJob(id).LastResultSuccess);
  Handle(Answer(id, 3, &R::FileExists, 1));
  EXPECT_EQ(Rows(), "FS");
  EXPECT_TRUE(StoredJob(id).LastResultSuccess);
}

// Trace with every = 10: minute 0 succeeds; minute 1 is a change, told, and sets the time to
// minute 11. Minutes 2 to 10 come before it. Minute 11 is told and sets 21, and minute 21 is told
// again. The recovery at minute 26 is told and moves the time to 36.
TEST_F(NotificationSequence, ALastingFailureIsToldAgainOncePerInterval) {
  const int32_t id = AddRemindingPing(10);
  const model::TDateTime start = now_;
  Ping(id, true);  // first answer: success told
  std::vector<int> toldAt;
  for (int minute = 1; minute <= 25; ++minute) {
    now_ = start + minute * kMinute;
    const std::string before = Rows();
    Ping(id, false);
    if (Rows() != before) toldAt.push_back(minute);
  }
  EXPECT_EQ(toldAt, (std::vector<int>{1, 11, 21}));
  now_ = start + 26 * kMinute;
  Ping(id, true);
  EXPECT_EQ(Rows(), "SFFFS");
  // kSecond tolerance because the stored time goes through a day-based value.
  EXPECT_NEAR(StoredJob(id).RenotifyOnFailureTime, now_ + 10 * kMinute, kSecond);
}

TEST_F(NotificationSequence, AJobFailingFromItsFirstAnswerIsRemindedEveryInterval) {
  // With every = 1 the first failure at minute 0 sets the time to minute 1. Each later answer
  // meets its time, so all eight answers are told.
  const int32_t id = AddRemindingPing(1);
  const model::TDateTime start = now_;
  for (int minute = 0; minute <= 7; ++minute) {
    now_ = start + minute * kMinute;
    Ping(id, false);
  }
  EXPECT_EQ(Rows(), "FFFFFFFF");  // the first answer, then one reminder a minute
}

TEST_F(NotificationSequence, OneRowPerUserEnabledOrNot) {
  const int32_t ann = AddUser("ann", true);
  const int32_t bob = AddUser("bob", false);
  const int32_t cid = AddUser("cid", true);
  // WebsiteReplied 1 makes this answer a failure, hence "F" in every row.
  const int32_t id = AddJobOfType(12, true);
  Handle(Answer(id, 12, &R::WebsiteReplied, 1));
  // Ordering by UserId lines the rows up with users only if user ids grow in the order they were
  // added, as this test expects.
  const auto rows = raw_->Rows("SELECT JobId, UserId, NotificationType, SuccessfulResult FROM HLNotifications "
                               "ORDER BY UserId");
  ASSERT_EQ(rows.size(), 3u);
  const int32_t users[] = {ann, bob, cid};
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i], (std::vector<std::string>{std::to_string(id), std::to_string(users[i]), "0", "F"}));
}

// ---- Notification runs ----

class NotificationRun : public ResultPathTest {
 protected:
  // The SMTP account details live in the settings, while host-side timeouts and the port come from
  // Smtp(). The password is set so the tests can check it never reaches a message.
  void SetUp() override {
    ResultPathTest::SetUp();
    settings_.SetSMTPServer("127.0.0.1");
    settings_.SetSMTPUser("alice");
    settings_.SetSMTPPassword("s3cret-pw");
    settings_.SetSMTPMailFrom("harlune@example.com");
    // The time format the mail texts use, giving the "14:05:33" the send test expects.
    format_.LongTimeFormat = "%H:%M:%S";
  }
  // The port goes into both the settings and the SMTP options. The total timeout allows 18 seconds
  // beyond the reply timeout, so a 2-second reply timeout gives 20.
  platform::SmtpOptions Smtp(const std::string& port, std::chrono::seconds replyTimeout = std::chrono::seconds(2)) {
    settings_.SetSMTPPort(port);
    platform::SmtpOptions options;
    options.plainPort = port;
    options.connectTimeout = std::chrono::seconds(5);
    options.replyTimeout = replyTimeout;
    options.totalTimeout = replyTimeout + std::chrono::seconds(18);
    return options;
  }
  // Three users, bob's e-mail disabled, and one failure of a notifying website job.
  int32_t QueueForThreeUsers() {
    AddUser("ann", true);
    AddUser("bob", false);
    AddUser("cid", true);
    const int32_t id = AddJobOfType(12, true);
    Handle(Answer(id, 12, &R::WebsiteReplied, 1));
    return id;
  }
  core::TNotificationRunOutcome Run(const platform::SmtpOptions& smtp) {
    // Never set, so the run always goes through every row.
    const std::atomic<bool> stop{false};
    return core::RunNotifications(*db_, settings_, format_, smtp, stop);
  }
  std::vector<std::string> Recipients(const test::SmtpServerProcess& server) {
    std::vector<std::string> recipients;
    for (const std::string& e : server.Events())
      if (e.rfind("RCPT ", 0) == 0) recipients.push_back(e.substr(5));
    return recipients;
  }

  model::TFormatSettings format_;
};

// Two enabled users are sent to, bob's row is dropped unsent, and every row is deleted.
TEST_F(NotificationRun, MailsEnabledUsersAndDeletesEveryRow) {
  test::SmtpServerProcess server("accept");
  const int32_t id = QueueForThreeUsers();
  ASSERT_EQ(Count("HLNotifications"), 3);

  const core::TNotificationRunOutcome outcome = Run(Smtp(server.Port()));

  EXPECT_EQ(outcome.Sent, 2);
  EXPECT_EQ(outcome.Dropped, 1);
  EXPECT_EQ(outcome.Kept, 0);
  EXPECT_EQ(outcome.Error, "");
  EXPECT_EQ(Count("HLNotifications"), 0);
  // Waits for the last recipient, since the server process reports its events asynchronously.
  ASSERT_TRUE(server.WaitFor("RCPT cid@example.com"));
  EXPECT_EQ(Recipients(server), (std::vector<std::string>{"ann@example.com", "cid@example.com"}));
  std::string content;
  // Keeps the last DATA event, whose payload the server reports hex-encoded.
  for (const std::string& e : server.Events())
    if (e.rfind("DATA ", 0) == 0) content = test::DecodeHex(e.substr(5));
  const std::string name = CachedJob(id).Name;
  EXPECT_NE(content.find("Subject: Harlune - \"" + name + "\" FAILED - 14:05:33"), std::string::npos) << content;
  EXPECT_NE(content.find("14:05:33: Harlune reports that the Job: \"" + name + "\" has FAILED."), std::string::npos);
  // The password set in SetUp must not leak into the message.
  EXPECT_EQ(content.find("s3cret-pw"), std::string::npos);
}

// The server in the inner scope only picks a free port and then goes away, so the connection is
// refused. Bob's row is still dropped, but the enabled users' rows stay for a later run.
TEST_F(NotificationRun, AServerThatIsDownKeepsTheEnabledUsersRows) {
  std::string port;
  {
    test::SmtpServerProcess gone("accept");
    port = gone.Port();
  }  // nothing listens on the port any more
  QueueForThreeUsers();
  const core::TNotificationRunOutcome outcome = Run(Smtp(port));
  EXPECT_EQ(outcome.Sent, 0);
  EXPECT_EQ(outcome.Dropped, 1);
  EXPECT_EQ(outcome.Kept, 2);
  EXPECT_EQ(Count("HLNotifications"), 2);
  EXPECT_EQ(Count("HLNotifications", "UserId IN (SELECT Id FROM HLUsers WHERE UserName = 'bob')"), 0);

  // The next run with the server back sends them.
  test::SmtpServerProcess server("accept");
  EXPECT_EQ(Run(Smtp(server.Port())).Sent, 2);
  EXPECT_EQ(Count("HLNotifications"), 0);
}

TEST_F(NotificationRun, ARowOfAUserThatIsGoneIsDroppedUnsent) {
  test::SmtpServerProcess server("accept");
  model::THLNotification orphan;
  orphan.JobId = AddJobOfType(1, true);
  // No user has this id, so the row has no address and is dropped without contacting the server.
  orphan.UserId = 987654;
  ASSERT_TRUE(db_->AddNotification(orphan));
  const core::TNotificationRunOutcome outcome = Run(Smtp(server.Port()));
  EXPECT_EQ(outcome.Dropped, 1);
  EXPECT_EQ(outcome.Sent, 0);
  EXPECT_EQ(Count("HLNotifications"), 0);
}

// The server refuses the recipients, so both enabled rows stay. A count of 2 also shows bob's row
// was dropped.
TEST_F(NotificationRun, ARefusedRecipientKeepsItsRow) {
  test::SmtpServerProcess server("refuse-rcpt");
  QueueForThreeUsers();
  const core::TNotificationRunOutcome outcome = Run(Smtp(server.Port()));
  EXPECT_EQ(outcome.Kept, 2);
  EXPECT_EQ(Count("HLNotifications"), 2);
}

// A test trigger makes each DELETE on the table fail. The run reports the error, and all three
// rows, bob's too, remain.
TEST_F(NotificationRun, ADatabaseErrorEndsTheRunAndKeepsTheRows) {
  test::SmtpServerProcess server("accept");
  QueueForThreeUsers();
  RejectStatements("HLNotifications", "DELETE");
  const core::TNotificationRunOutcome outcome = Run(Smtp(server.Port()));
  // Removed right after the run, so only the run's statements meet them.
  DropTestTriggers();
  EXPECT_NE(outcome.Error.find("rejected by the test"), std::string::npos) << outcome.Error;
  EXPECT_EQ(Count("HLNotifications"), 3);
}

// Polls the thread as the closing console does, until its run has ended or the time is up.
bool RunEnds(const core::THLNotificationThread& thread, std::chrono::seconds timeout) {
  // Polls every 10 milliseconds and gives up at the deadline, so a run that hangs fails the test
  // instead of blocking it.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (thread.RunUnderway()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The silent server never greets, so each of the two enabled sends waits out its 4-second reply
// timeout. A second start while that run is under way is refused.
TEST_F(NotificationRun, OneRunAtATimeAndABoundedWait) {
  test::SmtpServerProcess silent("silent");  // holds the run in its first send
  QueueForThreeUsers();
  // Each send to the silent server takes its reply time-out.
  core::THLNotificationThread thread(*db_, settings_, format_, Smtp(silent.Port(), std::chrono::seconds(4)));
  ASSERT_TRUE(thread.StartNotificationThread());
  ASSERT_TRUE(silent.WaitFor("CONNECTED", std::chrono::seconds(30)));
  EXPECT_FALSE(thread.StartNotificationThread());
  EXPECT_TRUE(thread.RunUnderway());
  ASSERT_TRUE(RunEnds(thread, std::chrono::seconds(60)));
  EXPECT_EQ(thread.LastOutcome().Kept, 2);
  EXPECT_EQ(Count("HLNotifications"), 2);

  // Once it has ended the next run may start.
  test::SmtpServerProcess server("accept");
  settings_.SetSMTPPort(server.Port());
  core::THLNotificationThread next(*db_, settings_, format_, Smtp(server.Port()));
  ASSERT_TRUE(next.StartNotificationThread());
  ASSERT_TRUE(RunEnds(next, std::chrono::seconds(60)));
  EXPECT_EQ(next.LastOutcome().Sent, 2);
  // Starting again is allowed once the first run has ended; the queue is empty by then, so nothing
  // is sent.
  ASSERT_TRUE(next.StartNotificationThread());  // a second run on the same object finds nothing
  ASSERT_TRUE(RunEnds(next, std::chrono::seconds(60)));
  EXPECT_EQ(next.LastOutcome().Sent, 0);
}

// Runs the same check twice: stopping with StopRuns, then destroying the thread while its send is
// under way. Since no row is sent, the three rows from QueueForThreeUsers are still there for the
// second pass.
TEST_F(NotificationRun, StoppingTheRunAbortsTheSendUnderWayAndKeepsTheRows) {
  QueueForThreeUsers();
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroying the thread" : "StopRuns");
    test::SmtpServerProcess silent("silent");
    {
      // Without the stop the send would wait minutes for the greeting.
      core::THLNotificationThread thread(*db_, settings_, format_, Smtp(silent.Port(), std::chrono::seconds(300)));
      ASSERT_TRUE(thread.StartNotificationThread());
      ASSERT_TRUE(silent.WaitFor("CONNECTED", std::chrono::seconds(30)));  // the first send is under way
      if (!destroy) {
        thread.StopRuns();
        ASSERT_TRUE(RunEnds(thread, std::chrono::seconds(60)));
        // Only the send under way was counted as kept; the stop ended the run before the remaining
        // rows.
        EXPECT_EQ(thread.LastOutcome().Kept, 1);
        EXPECT_EQ(thread.LastOutcome().Dropped, 0);  // the disabled user's row was not reached
        EXPECT_FALSE(thread.StartNotificationThread()) << "no run starts after the stop";
      }
    }
    // The server process reports GONE when the client drops its connection, showing the transfer
    // was cut and not left waiting.
    EXPECT_TRUE(silent.WaitFor("GONE", std::chrono::seconds(60))) << "the transfer was aborted";
    EXPECT_EQ(Count("HLNotifications"), 3);
  }
}

}  // namespace
}  // namespace harlune::testing
