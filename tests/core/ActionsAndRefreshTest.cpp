// The agent action queue against the real agent, agent replies, the refresh tick, the heartbeat
// check, the error presenter and a flood of posted records.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <string>
#include <vector>

#include "agent/AgentVersion.h"
#include "console/core/PostedRecords.h"
#include "tests/core/CoreFixture.h"

namespace harlune::testing {
namespace {

class ActionsTest : public CoreFixture {
 protected:
  // The master with agents CONSOLEPC (the real agent), "127.0.0.2" (nobody listens there) and
  // the given others.
  void StartWithAgents(const std::vector<std::string>& others = {}) {
    Seed([&](model::TDBInterface& db) {
      AddUserAndAgent(db);
      std::vector<std::string> names = {"127.0.0.2"};
      names.insert(names.end(), others.begin(), others.end());
      for (const std::string& name : names) {
        model::THLAgent agent;
        agent.AgentName = name;
        agent.KnownAs = name;
        db.AddAgent(agent);
      }
    });
    StartAgent();
    StartCore();
  }
  int32_t AgentId(const std::string& name) {
    for (int32_t i = 0; i < Db().AgentList.Count(); ++i) {
      if (Db().AgentList.GetItem(i).AgentName == name) return Db().AgentList.GetItem(i).Id;
    }
    throw std::runtime_error("no agent " + name);
  }
  const model::THLAgent& Agent(const std::string& name) {
    for (int32_t i = 0; i < Db().AgentList.Count(); ++i) {
      if (Db().AgentList.GetItem(i).AgentName == name) return Db().AgentList.GetItem(i);
    }
    throw std::runtime_error("no agent " + name);
  }
  void SendPass() {
    core_->SendQueuedActions();
    ASSERT_TRUE(ProcessUntil([this] { return !core_->ActionPassUnderway(); }));
  }
  bool AwaitReplies() {
    return ProcessUntil([this] { return core_->ActionsAwaitingAnswer() == 0; });
  }
  std::vector<std::string> SendingLines() {
    std::vector<std::string> lines;
    for (const auto& text : LogTexts()) {
      if (text.rfind("Sending Action: ", 0) == 0) lines.push_back(text);
    }
    return lines;
  }
};

TEST_F(ActionsTest, QueuedActionsGoNewestFirstAndAllLeaveTheQueueInOnePass) {
  StartWithAgents();
  const int32_t id = AgentId(kConsolePC);
  core_->QueueAgentAction(id, 1);
  core_->QueueAgentAction(id, 2);
  core_->QueueAgentAction(id, 3);
  for (int32_t i = 0; i < 3; ++i) core_->ActionQueue.At(i).DisplayText = std::string(1, static_cast<char>('A' + i));
  SendPass();
  EXPECT_EQ(core_->ActionQueue.Count(), 0);
  EXPECT_EQ(SendingLines(), (std::vector<std::string>{"Sending Action: \"C\" to CONSOLEPC",
                                                      "Sending Action: \"B\" to CONSOLEPC",
                                                      "Sending Action: \"A\" to CONSOLEPC"}));
  ASSERT_TRUE(AwaitReplies());
  ASSERT_TRUE(ProcessUntil([this] { return LogCount("Agent CONSOLEPC reported version 2.0.1") == 1; }));
  ASSERT_TRUE(ProcessUntil([this] { return LogCount("Agent CONSOLEPC has started logging") == 1; }));
  ASSERT_TRUE(ProcessUntil([this] { return LogCount("Agent CONSOLEPC has stopped logging") == 1; }));
  EXPECT_EQ(Agent(kConsolePC).AgentVersion, std::string(agent::kAgentVersion));
  EXPECT_GE(view_.AgentDisplays, 1);
}

TEST_F(ActionsTest, AFailedSendEndsThePassCountsAnAttemptAndDropsTheActionAtTheLimit) {
  StartWithAgents();
  const int32_t id = AgentId(kConsolePC);
  core_->QueueAgentAction(id, 2);
  core_->QueueDeployAction(4, "", 4, -1, "pw", "user");  // no host: the send cannot start
  for (int pass = 1; pass <= 3; ++pass) {
    SendPass();
    EXPECT_EQ(SendingLines().size(), static_cast<std::size_t>(pass)) << "the older action waited";
    ASSERT_EQ(core_->ActionQueue.Count(), pass < 3 ? 2 : 1) << pass;
    EXPECT_EQ(core_->ActionQueue.At(0).Attempts, 0);
    EXPECT_EQ(core_->ActionQueue.At(0).InProgress, 0);
    if (pass < 3) {
      EXPECT_EQ(core_->ActionQueue.At(1).Attempts, pass);
    }
  }
  SendPass();
  EXPECT_EQ(core_->ActionQueue.Count(), 0);
  EXPECT_EQ(SendingLines().back(), "Sending Action: \"\" to CONSOLEPC");
}

TEST_F(ActionsTest, AFailedActionSendStillLetsTheTickSendItsJobs) {
  Seed([](model::TDBInterface& db) {
    AddUserAndAgent(db);
    AddHeartbeatJob(db, "heartbeat", false);  // not due at the start-up
  });
  StartAgent();
  StartCore();
  CachedJob("heartbeat").RunNow = true;
  core_->QueueDeployAction(4, "", 4, -1, "pw", "user");
  core_->tmrRunJobsTimer();
  ASSERT_TRUE(ProcessUntil([this] { return LogCount("heartbeat") == 2; }));
  EXPECT_EQ(core_->ActionQueue.Count(), 1);
}

TEST_F(ActionsTest, AnActionWithoutAnswerIsNoSuccessAndStartsNoDeployment) {
  StartWithAgents();
  const int32_t silent = AgentId("127.0.0.2");
  core_->QueueAgentAction(silent, 1);
  core_->QueueDeployAction(3, "127.0.0.2", 4, silent, "secret-password", "admin");
  SendPass();
  ASSERT_TRUE(AwaitReplies());
  ASSERT_TRUE(ProcessUntil([this] { return LogCount("Agent 127.0.0.2 did not answer") == 2; }));
  EXPECT_TRUE(deployments_.empty());
  EXPECT_EQ(Agent("127.0.0.2").AgentVersion, "Querying...");
  for (const auto& text : LogTexts()) {
    EXPECT_EQ(text.find("reported version"), std::string::npos) << text;
    EXPECT_EQ(text.find("shut down"), std::string::npos) << text;
  }
}

TEST_F(ActionsTest, AShutDownAnswerStartsTheDeploymentWithTheConsolesOwnCredentials) {
  StartWithAgents();
  const std::string password(300, 'p');
  const std::string user(260, 'u');
  core_->QueueDeployAction(4, kConsolePC, 4, AgentId(kConsolePC), password, user);
  SendPass();
  ASSERT_TRUE(ProcessUntil([this] { return deployments_.size() == 1; }));
  EXPECT_EQ(deployments_[0].Host, kConsolePC);
  EXPECT_EQ(deployments_[0].Password, password);
  EXPECT_EQ(deployments_[0].User, user);
  EXPECT_EQ(deployments_[0].Kind, 4);
  EXPECT_EQ(LogCount("Agent CONSOLEPC has shut down for upgrade"), 1);
  for (const auto& text : LogTexts()) EXPECT_EQ(text.find("ppp"), std::string::npos) << text;
  EXPECT_TRUE(ProcessUntil([this] { return agentStops_ == 1; }));
}

TEST_F(ActionsTest, OneWaitingVersionRequestPerAgentHoweverOftenTheAgentsPageRefreshes) {
  StartWithAgents({"PC3"});
  view_.AgentsPage = true;
  core_->RefreshAgents();
  core_->tmrRefreshJobsTimer();
  core_->QueueGetAgentInfoForAll();
  EXPECT_EQ(core_->ActionQueue.Count(), Db().AgentList.Count());
  EXPECT_EQ(core_->SelectedAgentId, core::kNoSelection);
  for (int32_t i = 0; i < core_->ActionQueue.Count(); ++i) {
    const model::THLAction& action = core_->ActionQueue.At(i);
    EXPECT_EQ(action.ActionType, 1);
    EXPECT_EQ(action.DisplayText, "Get Agent Info") << action.AgentName;
    EXPECT_EQ(action.AgentName, Db().GetAgentName(action.AgentId));
  }
}

TEST_F(ActionsTest, AShutDownReplyForAnAgentThatIsGoneNamesItUnknownAndGivesNoHost) {
  StartWithAgents();
  auto rec = std::make_unique<core::TAgentReplyRec>();
  rec->ActionType = 4;
  rec->AgentId = 987654;
  rec->DepType = 3;
  rec->DepUserName = "admin";
  rec->DepPassword = "secret-password";
  QCoreApplication::postEvent(core_.get(), std::make_unique<core::TAgentReplyEvent>(std::move(rec)).release());
  ASSERT_TRUE(ProcessUntil([this] { return deployments_.size() == 1; }));
  EXPECT_EQ(deployments_[0].Host, "");
  EXPECT_EQ(deployments_[0].User, "admin");
  EXPECT_EQ(deployments_[0].Kind, 3);
  EXPECT_EQ(LogCount("Agent Unknown has shut down for upgrade"), 1);
}

TEST_F(ActionsTest, ANonMasterSendsItsQueueWhenAskedAndItsRunTimerStaysOff) {
  Seed([](model::TDBInterface& db) {
    AddUserAndAgent(db);
    model::THLGenSettings general;
    db.ClaimMasterAdmin("OTHERPC", general);
  });
  StartAgent();
  StartCore();
  core_->QueueAgentAction(AgentId(kConsolePC), 1);
  SendPass();
  EXPECT_FALSE(core_->tmrRunJobs.isActive());
  ASSERT_TRUE(ProcessUntil([this] { return LogCount("Agent CONSOLEPC reported version 2.0.1") == 1; }));
}

class RefreshTest : public ActionsTest {};

TEST_F(RefreshTest, ATickWithAJobOutReloadsEverythingButTheJobs) {
  Seed([](model::TDBInterface& db) {
    AddUserAndAgent(db);
    AddHeartbeatJob(db, "out", false);  // not due at the start-up
  });
  StartCore();
  core_->SelectJob(CachedJob("out").Id);
  CachedJob("out").Running = 1;
  const int jobPanel = view_.PanelWrites[0], agentPanel = view_.PanelWrites[1], jobDisplays = view_.JobDisplays;
  core_->tmrRefreshJobsTimer();
  EXPECT_EQ(view_.PanelWrites[0], jobPanel);
  EXPECT_EQ(view_.JobDisplays, jobDisplays);
  EXPECT_EQ(view_.PanelWrites[1], agentPanel + 1);
  EXPECT_EQ(CachedJob("out").Running, 1) << "the cache was not reloaded";
  EXPECT_EQ(core_->SelectedJobId, CachedJob("out").Id);
  EXPECT_TRUE(core_->tmrRefreshJobs.isActive());
  EXPECT_TRUE(core_->tmrRunJobs.isActive());

  CachedJob("out").Running = 0;
  now_ = model::EncodeDate(2026, 3, 4) + model::EncodeTime(13, 14, 15, 0);
  core_->tmrRefreshJobsTimer();
  EXPECT_EQ(view_.Panels[0], "Job(s) = 1 at 13:14:15");
  EXPECT_EQ(view_.Panels[1], "Agent(s) = 1");
  EXPECT_EQ(view_.Panels[2], "Alarm Rule(s) = 0");
  EXPECT_EQ(core_->SelectedJobId, CachedJob("out").Id);
}

TEST_F(RefreshTest, TheHeartbeatCheckRaisesOneAlarmPerSilentAgent) {
  StartWithAgents();
  core_->CheckAgentHeartbeats();
  core_->RefreshAlarms();
  ASSERT_EQ(Db().AlarmList.Count(), 2);
  EXPECT_EQ(Single("SELECT COUNT(*) FROM HLAlarms WHERE Info = "
                   "'Agent \"CONSOLEPC\" has not responded to hearbeat. Please check the Agent is running?'"),
            "1");
  // Both agents have no heartbeat job (-1), and an alarm of job -1 is listed now.
  core_->CheckAgentHeartbeats();
  core_->RefreshAlarms();
  EXPECT_EQ(Db().AlarmList.Count(), 2);
}

TEST_F(RefreshTest, TwentyThousandPostedRecordsAreHandledInOrder) {
  StartCore();
  const int32_t id = Db().AgentList.GetItem(0).Id;
  const std::string name = Db().AgentList.GetItem(0).AgentName;
  constexpr int kRecords = 20000;
  for (int i = 0; i < kRecords; ++i) {
    auto rec = std::make_unique<core::TAgentReplyRec>();
    rec->ActionType = 1;
    rec->AgentId = id;
    rec->AgentVersion = "v" + std::to_string(i);
    QCoreApplication::postEvent(core_.get(), std::make_unique<core::TAgentReplyEvent>(std::move(rec)).release());
  }
  const int displays = view_.AgentDisplays;
  ASSERT_TRUE(ProcessUntil([&] { return view_.AgentDisplays == displays + kRecords; }, std::chrono::seconds(40)));
  // The core's timers may log lines of their own while the records are handled (a loaded machine
  // takes long enough for them to fire): only the version lines are checked for their order.
  const std::string prefix = "Agent " + name + " reported version ";
  std::vector<std::string> versions;
  for (int i = 0; i < core_->LogList().Count(); ++i) {
    const std::string& text = core_->LogList().Line(i).Text;
    if (text.rfind(prefix, 0) == 0) versions.push_back(text.substr(prefix.size()));
  }
  ASSERT_GE(versions.size(), 300u);
  for (std::size_t back = 0; back < 300; ++back)
    EXPECT_EQ(versions[versions.size() - 1 - back], "v" + std::to_string(kRecords - 1 - static_cast<int>(back)));
  EXPECT_EQ(Db().AgentList.GetItem(0).AgentVersion, "v19999");
}

class ErrorPresenterTest : public CoreFixture {};

TEST_F(ErrorPresenterTest, AnErrorWhileABoxIsOpenGoesToTheLog) {
  struct NestingPrompts : ScriptedPrompts {
    core::TAdminCore* core = nullptr;
    void ShowInformation(const std::string& text) override {
      ScriptedPrompts::ShowInformation(text);
      if (core && Information.size() == 1)
        core->ShowException(std::runtime_error("Error writing data to the connection.\r\nsecond"));
    }
  } prompts;
  core::TAdminCore core(prompts, view_, Options());
  prompts.core = &core;
  core.ShowException(std::runtime_error("first"));
  ASSERT_EQ(prompts.Information.size(), 1u);
  EXPECT_EQ(prompts.Information[0], "An error occurred within Harlune Admin\r\rfirst");
  // The log line keeps the prefix and the message apart, and the message on one line.
  EXPECT_EQ(core.LogList().Newest().Text,
            "An error occurred within Harlune Admin: Error writing data to the connection.\\r\\nsecond");
  core.ShowException(std::runtime_error("third"));
  EXPECT_EQ(prompts.Information.size(), 2u);
}

}  // namespace
}  // namespace harlune::testing
