#pragma once
// The console core end to end: a real embedded database in a temporary folder, the real agent
// daemon on 127.0.0.1 and a free port, scripted prompts, a view that records what the core told it,
// and a clock the test moves.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "agent/HarluneAgentDaemon.h"
#include "console/core/AdminCore.h"
#include "console/core/DefaultAlarmRule.h"
#include "console/model/DBInterface.h"
#include "console/model/PasswordHash.h"
#include "tests/agent/AgentTestSupport.h"
#include "tests/fixtures/AdminCoreDoubles.h"
#include "tests/fixtures/ConsoleDatabase.h"
#include "tests/fixtures/WaitForEvents.h"

namespace harlune::testing {

inline constexpr double kMinute = 1.0 / 1440.0;
inline constexpr double kSecond = 1.0 / 86400.0;
inline const std::string kConsolePC = "CONSOLEPC";

// Processes events until the condition holds or the time is up; returns the condition.
inline bool ProcessUntil(const std::function<bool()>& condition,
                         std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    harlune::testing::WaitForEvents(std::chrono::milliseconds(20));
  }
  return true;
}

struct TDeployment {
  std::string Host, User, Password;
  int32_t Kind;
};

class CoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    now_ = model::Now();
    console_ = std::make_unique<ConsoleDatabase>();
    console_->NewInterface()->CreateOrUpgradeDatabase(true);
  }

  void TearDown() override {
    core_.reset();
    StopAgent();
    console_.reset();
  }

  // Writes the rows a test starts from: a user with a password (so no first-user prompt), an
  // agent, and jobs through the given function, on an interface of its own.
  void Seed(const std::function<void(model::TDBInterface&)>& fill) {
    auto db = console_->NewInterface();
    db->Connect();
    fill(*db);
  }
  static void AddUserAndAgent(model::TDBInterface& db) {
    model::THLUser user;
    user.UserName = "admin";
    user.UserPassword = "secret";
    user.CanReadWrite = true;
    db.AddUser(user);
    model::THLAgent agent;
    agent.AgentName = kConsolePC;
    agent.KnownAs = kConsolePC;
    db.AddAgent(agent);
  }

  // A heartbeat job of this PC's agent; ticked jobs are due at the start-up.
  static void AddHeartbeatJob(model::TDBInterface& db, const std::string& name, bool ticked) {
    model::THLJob job;
    job.Name = name;
    job.JobType = 13;
    job.Agent = kConsolePC;
    job.Selected = ticked;
    db.AddJob(job);
  }
  // Adds the jobs, each run every five minutes with its next run four minutes from `now` (a new
  // row would be due at once, and so would a next run further ahead than the interval) and with its
  // default alarm rule adjusted by `rule`.
  static void AddJobsWithRules(model::TDBInterface& db, std::vector<model::THLJob>& jobs, model::TDateTime now,
                               const std::function<void(model::THLAlarmRule&)>& rule) {
    model::THLAdminCB settings;
    for (model::THLJob& job : jobs) {
      job.NextRunTime = now + 4 * kMinute;
      job.RunEveryDurationType = 0;
      job.RunEveryXMinutes = 5;
      db.AddJob(job);
      db.LoadJobs();
      job.Id = db.GetJobIdByName(job.Name);
      db.UpdateJob(job);
      model::THLAlarmRule alarmRule;
      core::FillDefaultAlarmRule(job.JobType, job.Id, settings, alarmRule);
      rule(alarmRule);
      db.AddAlarmRule(alarmRule);
    }
  }

  void StartAgent(std::span<const agent::AgentCommand> checks = agent::CheckCommands()) {
    agent_ = std::make_unique<agent::THarluneAgentDaemon>("127.0.0.1", "0", checks);
    agent_->SetStopService([this](agent::AgentContext&) { ++agentStops_; });
    ASSERT_TRUE(agent_->DataModuleStart());
  }
  void StopAgent() {
    if (agent_) agent_->DataModuleStop();
    agent_.reset();
  }

  core::TAdminCoreOptions Options(const std::string& computerName = kConsolePC) {
    core::TAdminCoreOptions options;
    options.ThisComputerName = computerName;
    options.AgentPort = agent_ ? std::to_string(agent_->ListeningPort()) : "1";
    options.ListenerAddress = "127.0.0.1";
    options.ListenerPort = "0";
    options.Pacing = pacing_;
    options.ClosingPoll = std::chrono::milliseconds(1);
    options.Clock = [this] { return clock_ ? clock_() : model::ToTimePoint(now_); };
    options.StartDeploymentThread = [this](const std::string& host, const std::string& user,
                                           const std::string& password, int32_t kind) {
      deployments_.push_back({host, user, password, kind});
    };
    return options;
  }

  // A started core that is logged in; the first job pass it runs on the master has ended.
  void StartCore(const std::string& computerName = kConsolePC) {
    core_ = std::make_unique<core::TAdminCore>(prompts_, view_, Options(computerName));
    core_->FormActivate();
    ASSERT_TRUE(ProcessUntil([this] { return !core_->JobPassUnderway(); }));
  }

  model::TDBInterface& Db() { return core_->Database(); }
  model::THLJob& CachedJob(const std::string& name) {
    const int32_t id = Db().GetJobIdByName(name);
    for (int32_t i = 0; i < Db().JobList.Count(); ++i) {
      if (Db().JobList.GetItem(i).Id == id) return Db().JobList.GetItem(i);
    }
    throw std::runtime_error("no cached job " + name);
  }
  std::vector<std::string> LogTexts() {
    std::vector<std::string> texts;
    for (int i = 0; i < core_->LogList().Count(); ++i) texts.push_back(core_->LogList().Line(i).Text);
    return texts;
  }
  int LogCount(const std::string& text) {
    int count = 0;
    for (const auto& line : LogTexts()) count += line == text ? 1 : 0;
    return count;
  }
  std::string Single(const std::string& sql) { return RawDatabase(console_->Params()).Single(sql); }

  agent::test::TempDir agentFolder_;
  agent::test::ScopedEnv state_{"STATE_DIRECTORY", agentFolder_.path().string()};
  std::unique_ptr<ConsoleDatabase> console_;
  std::unique_ptr<agent::THarluneAgentDaemon> agent_;
  std::atomic<int> agentStops_ = 0;  // counted on the agent's thread
  model::TDateTime now_ = 0;  // the clock's local time
  std::function<model::TInstant()> clock_;  // when set, the clock's instant in place of now_
  std::chrono::milliseconds pacing_{0};  // between two sends to the same agent
  ScriptedPrompts prompts_;
  RecordingView view_;
  std::vector<TDeployment> deployments_;
  std::unique_ptr<core::TAdminCore> core_;
};

}  // namespace harlune::testing
