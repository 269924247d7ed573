// Closing while a mail run hangs on a server that never greets: the run is stopped at once, its
// transfer aborted, its rows kept, and the database interface outlives it. Closing while a job's
// command still waits for its connection: given up at once, and nothing stored for it.

#include <gtest/gtest.h>

#include "tests/core/CoreFixture.h"
#include "tests/fixtures/FullBacklogPort.h"
#include "tests/fixtures/SmtpServerProcess.h"

namespace harlune::testing {
namespace {

class ClosingTest : public CoreFixture {};

TEST_F(ClosingTest, ClosingStopsAStuckMailRunAndKeepsItsRow) {
  test::SmtpServerProcess mailServer("silent");
  {
    model::THLAdminCB settings;
    settings.ReadSettings();
    settings.SMTPServer = "127.0.0.1";
    settings.SMTPPort = mailServer.Port();
    settings.WriteSettings();
  }
  Seed([](model::TDBInterface& db) {
    AddUserAndAgent(db);
    db.LoadUsers();
    model::THLUser& user = db.UserList.GetItem(0);
    user.SMTPEmail = "admin@example.com";
    db.UpdateUser(user);
    model::THLNotification notification;
    notification.UserId = user.Id;
    db.AddNotification(notification);
  });
  core::TAdminCoreOptions options = Options();
  options.Smtp.plainPort = mailServer.Port();
  // Left alone, the send would wait this long for the greeting.
  options.Smtp.replyTimeout = std::chrono::seconds(300);
  options.Smtp.totalTimeout = std::chrono::seconds(600);
  core_ = std::make_unique<core::TAdminCore>(prompts_, view_, options);
  core_->FormActivate();
  ASSERT_TRUE(core_->NotificationRunUnderway()) << "the master's start-up starts a mail run";
  ASSERT_TRUE(mailServer.WaitFor("CONNECTED", std::chrono::seconds(30)));

  bool runEndedFirst = false;
  QObject::connect(core_.get(), &core::TAdminCore::Closed, [&] { runEndedFirst = !core_->NotificationRunUnderway(); });
  core_->Close();
  EXPECT_EQ(view_.CloseCalls, 0) << "the close request returns at once; the closing goes on from timers";
  ASSERT_TRUE(ProcessUntil([this] { return view_.CloseCalls == 1; }, std::chrono::seconds(60)));
  EXPECT_TRUE(runEndedFirst);
  EXPECT_TRUE(mailServer.WaitFor("GONE")) << "the transfer under way was aborted";
  core_->tmrRefreshJobsTimer();
  EXPECT_FALSE(core_->NotificationRunUnderway()) << "no mail run starts while closing";
  EXPECT_EQ(Single("SELECT COUNT(*) FROM HLNotifications"), "1") << "the unsent row stays for the next start";
}

TEST_F(ClosingTest, ACommandStillWaitingForItsConnectionHoldsNothingUp) {
  FullBacklogPort agentPort;  // the connection attempt gets no answer, as to a PC that is gone
  Seed([](model::TDBInterface& db) {
    AddUserAndAgent(db);
    AddHeartbeatJob(db, "heartbeat", true);
  });
  core::TAdminCoreOptions options = Options();
  options.AgentPort = agentPort.Port();
  core_ = std::make_unique<core::TAdminCore>(prompts_, view_, options);
  core_->FormActivate();
  ASSERT_TRUE(ProcessUntil([this] { return CachedJob("heartbeat").Running == 1; }));
  const auto start = std::chrono::steady_clock::now();
  core_->Close();
  ASSERT_TRUE(ProcessUntil([this] { return view_.CloseCalls == 1; }, std::chrono::seconds(30)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5))
      << "the job's time-out is a minute; its request was never written";
  EXPECT_EQ(Single("SELECT COUNT(*) FROM HLResults"), "0") << "an agent never asked has not failed";
}

}  // namespace
}  // namespace harlune::testing
