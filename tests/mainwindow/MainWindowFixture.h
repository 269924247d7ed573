#pragma once
// The real main window over a real embedded database in a temporary folder, started through the
// core's start-up with scripted prompts; the tray's balloons are recorded.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/ui/MainWindow.h"
#include "tests/fixtures/AdminCoreDoubles.h"
#include "tests/fixtures/ConsoleDatabase.h"

namespace harlune::testing {

struct TBalloon {
  QString Title;
  QString Text;
};

class RecordingTray : public ui::ITrayNotifier {
 public:
  explicit RecordingTray(std::vector<TBalloon>& balloons) : Balloons(balloons) {}
  void ShowWarningBalloon(const QString& title, const QString& text) override { Balloons.push_back({title, text}); }

 private:
  std::vector<TBalloon>& Balloons;
};

class MainWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    console_ = std::make_unique<ConsoleDatabase>();
    console_->NewInterface()->CreateOrUpgradeDatabase(true);
    auto db = console_->NewInterface();
    db->Connect();
    Seed(*db);
  }

  void TearDown() override {
    window_.reset();
    console_.reset();
  }

  // A user who may write, an agent, four jobs (the second unticked), one alarm of the first job,
  // an alarm rule of the first job and a filter.
  static void Seed(model::TDBInterface& db) {
    model::THLUser user;
    user.UserName = "admin";
    user.UserFullName = "Admin";
    user.UserPassword = "secret";
    user.CanReadWrite = true;
    db.AddUser(user);
    model::THLAgent agent;
    agent.AgentName = "CONSOLEPC";
    agent.KnownAs = "CONSOLEPC";
    db.AddAgent(agent);
    const struct {
      const char* Name;
      int32_t Type;
      bool Selected;
    } jobs[] = {{"Check Space on My C Drive", 6, true}, {"File Check", 2, false}, {"Ping Router", 1, true},
                {"Uptime of server", 10, true}};
    for (const auto& row : jobs) {
      model::THLJob job;
      job.Name = row.Name;
      job.JobType = row.Type;
      job.Selected = row.Selected;
      job.Agent = "CONSOLEPC";
      job.IPAddress = "127.0.0.1";
      db.AddJob(job);
    }
    db.LoadJobs();
    model::THLAlarm alarm;
    alarm.JobId = db.GetJobIdByName("Check Space on My C Drive");
    alarm.Info = "Disk low";
    db.AddAlarm(alarm);
    model::THLAlarmRule rule;
    rule.JobId = alarm.JobId;
    rule.MinDiskSpace = 10;
    db.AddAlarmRule(rule);
    model::THLFilter filter;
    filter.FilterStr = "Space";
    db.AddFilter(filter);
  }

  // adjust may change the options before the window is made.
  void StartWindow(const std::function<void(core::TAdminCoreOptions&)>& adjust = {}) {
    core::TAdminCoreOptions options;
    options.ThisComputerName = "OTHERPC";
    options.AgentPort = "1";  // no agent answers: jobs and actions fail fast
    options.ListenerAddress = "127.0.0.1";
    options.ListenerPort = "0";
    options.Pacing = std::chrono::milliseconds(0);
    options.ClosingPoll = std::chrono::milliseconds(1);
    if (adjust) adjust(options);
    window_ = std::make_unique<ui::TfrmMain>(prompts_, std::move(options));
    window_->SetTrayNotifier(std::make_unique<RecordingTray>(balloons_));
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    // The window's first activation runs the start-up; wait for it to have logged in.
    for (int i = 0; i < 400 && !Core().LoggedIn; ++i) QTest::qWait(10);
    ASSERT_TRUE(Core().LoggedIn);
    Core().tmrRefreshJobs.stop();
  }

  ui::TfrmMain& Window() { return *window_; }
  // The charts are loaded on the chart loader's thread; this waits for the drawing asked for.
  void WaitForCharts() {
    for (int i = 0; i < 1000 && Window().ChartsLoading(); ++i) QTest::qWait(10);
    ASSERT_FALSE(Window().ChartsLoading());
  }
  core::TAdminCore& Core() { return window_->Core(); }
  model::TDBInterface& Db() { return Core().Database(); }
  int32_t JobId(const std::string& name) { return Db().GetJobIdByName(name); }

  // What the database holds now, read through an interface of the test's own.
  bool StoredSelected(int32_t jobId) {
    auto db = console_->NewInterface();
    db->Connect();
    model::THLJob job;
    db->GetJob(jobId, job);
    return job.Selected;
  }

  ScriptedPrompts prompts_;
  std::vector<TBalloon> balloons_;
  std::unique_ptr<ConsoleDatabase> console_;
  std::unique_ptr<ui::TfrmMain> window_;
};

}  // namespace harlune::testing
