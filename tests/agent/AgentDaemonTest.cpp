#include <atomic>
#include <condition_variable>
#include <mutex>
#include <regex>

#include "tests/agent/AgentDaemonFixture.h"

namespace harlune::agent::test {
namespace {

namespace cmd = protocol::cmd;
namespace key = protocol::key;
using messaging::SendStatus;

const std::regex kStartLine(R"(Harlune Agent v2\.0\.1 Started \d\d/\d\d/\d{4} \d\d:\d\d:\d\d)");

using AgentDaemonTest = AgentDaemonFixture;

TEST_F(AgentDaemonTest, FreshStartHasLoggingOffAndOnlyTheStartLine) {
  StartDaemon();
  EXPECT_FALSE(ReportedLoggingFlag());
  const auto heartbeat = Send(cmd::AgentHeartBeat);
  EXPECT_EQ(heartbeat.status, SendStatus::Answered);
  EXPECT_EQ(heartbeat.document.ReadInt(protocol::kResultGroup, key::AgentReplied, 2), 0);
  EXPECT_EQ(heartbeat.document.ReadInt(protocol::kParameterGroup, key::AgentId, -1), 7);

  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(std::regex_match(lines[0], kStartLine)) << lines[0];
  EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

TEST_F(AgentDaemonTest, StartTakesTheFlagFromTheSettingsFile) {
  struct Case {
    const char* value;
    bool on;
  };
  const Case cases[] = {{"1", true}, {"0", false}, {"true", false}, {"", false}};
  StartDaemon();
  for (const Case& c : cases) {
    WriteText(SettingsFile(), std::string("[General]\nLoggingEnabled=") + c.value + "\n");
    RestartDaemon();
    EXPECT_EQ(ReportedLoggingFlag(), c.on) << "LoggingEnabled=" << c.value;
  }
}

TEST_F(AgentDaemonTest, EnablingLoggingLastsOverARestart) {
  StartDaemon();
  EXPECT_EQ(Status(cmd::EnableLogging), "Enabled");
  EXPECT_TRUE(ReportedLoggingFlag());
  EXPECT_EQ(ReadText(SettingsFile()), "[General]\nLoggingEnabled=1\n");
  auto lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Logging has been enabled");

  RestartDaemon();  // the log starts empty again and logging is on from the start
  EXPECT_TRUE(ReportedLoggingFlag());
  EXPECT_EQ(Status(cmd::DisableLogging), "Disabled");
  lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(std::regex_match(lines[0], kStartLine)) << lines[0];
  EXPECT_EQ(lines[1], "Logging has been disabled");
  EXPECT_EQ(ReadText(SettingsFile()), "[General]\nLoggingEnabled=0\n");
}

TEST_F(AgentDaemonTest, DisablingWhileOffWritesNoLineAndStillAnswers) {
  StartDaemon();
  EXPECT_EQ(Status(cmd::DisableLogging), "Disabled");
  EXPECT_EQ(Status(cmd::DisableLogging), "Disabled");
  EXPECT_EQ(LogLines().size(), 1u);
  EXPECT_EQ(ReadText(SettingsFile()), "[General]\nLoggingEnabled=0\n");
  EXPECT_FALSE(ReportedLoggingFlag());
}

TEST_F(AgentDaemonTest, EnablingTwiceWritesTheLineEachTime) {
  StartDaemon();
  EXPECT_EQ(Status(cmd::EnableLogging), "Enabled");
  EXPECT_EQ(Status(cmd::EnableLogging), "Enabled");
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "Logging has been enabled");
  EXPECT_EQ(lines[2], "Logging has been enabled");
}

TEST_F(AgentDaemonTest, VersionAnswersTheFlagNotTheFile) {
  StartDaemon();
  WriteText(SettingsFile(), "[General]\nLoggingEnabled=1\n");
  EXPECT_FALSE(ReportedLoggingFlag());
  EXPECT_EQ(Status(cmd::EnableLogging), "Enabled");
  WriteText(SettingsFile(), "[General]\nLoggingEnabled=0\n");
  EXPECT_TRUE(ReportedLoggingFlag());
}

TEST_F(AgentDaemonTest, SettingsFolderFailureChangesTheFlagButNotTheFileAndStillAnswers) {
  StartDaemon();
  WriteText(temp_.path() / "file", "");
  const std::string blocked = (temp_.path() / "file" / "agent").string();
  {
    ScopedEnv unusable("STATE_DIRECTORY", blocked);
    const auto answer = Send(cmd::EnableLogging);
    EXPECT_EQ(answer.status, SendStatus::Answered);
    EXPECT_FALSE(answer.document.HasKey(protocol::kResultGroup, key::LoggingStatus));
  }
  EXPECT_TRUE(ReportedLoggingFlag());
  EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "Logging has been enabled");
  EXPECT_EQ(lines[2], "Unable to create directory " + blocked + "/ Not a directory");
}

TEST_F(AgentDaemonTest, ConcurrentLoggingSwitchesLeaveFlagAndFileAgreeing) {
  StartDaemon();
  constexpr int kSwitches = 100;
  std::vector<std::future<messaging::Completion>> answers;
  for (int i = 0; i < kSwitches; ++i) {
    answers.push_back(SendAsync(i % 2 == 0 ? cmd::EnableLogging : cmd::DisableLogging, daemon_->ListeningPort()));
  }
  for (auto& answer : answers) {
    ASSERT_EQ(answer.wait_for(kAnswerWait), std::future_status::ready);
    EXPECT_EQ(answer.get().status, SendStatus::Answered);
  }
  const bool flag = ReportedLoggingFlag();
  EXPECT_EQ(ReadText(SettingsFile()), flag ? "[General]\nLoggingEnabled=1\n" : "[General]\nLoggingEnabled=0\n");
  LogLines();  // every line whole
}

// A check that writes one key and then fails, and one that blocks until released.
std::mutex gateLock;
std::condition_variable gateOpened;
bool gateOpen = false;
std::atomic<int> waitingChecks{0};

void WritesThenFails(AgentContext& agent, messaging::CommandMessage& message) {
  message.document.SetInt(protocol::kResultGroup, key::HostReplied, 0);
  agent.Log("about to fail");
  throw std::runtime_error("the check broke");
}

void WaitsAtTheGate(AgentContext&, messaging::CommandMessage& message) {
  ++waitingChecks;
  std::unique_lock guard(gateLock);
  gateOpened.wait_for(guard, std::chrono::seconds(60), [] { return gateOpen; });
  message.document.SetInt(protocol::kResultGroup, key::FileExists, 0);
}

constexpr AgentCommand kTestChecks[] = {
    {cmd::Ping, "cmdPing", WritesThenFails},
    {cmd::CheckFileExists, "cmdCheckFileExists", WaitsAtTheGate},
};

TEST_F(AgentDaemonTest, FailingHandlerAnswersWithTheKeysWrittenBeforeAndLogsWhileOn) {
  StartDaemon(kTestChecks);
  auto answer = Send(cmd::Ping);
  EXPECT_EQ(answer.status, SendStatus::Answered);
  EXPECT_EQ(answer.document.ReadInt(protocol::kResultGroup, key::HostReplied, 2), 0);
  EXPECT_EQ(LogLines().size(), 1u);  // logging off: nothing

  EXPECT_EQ(Status(cmd::EnableLogging), "Enabled");
  answer = Send(cmd::Ping);
  EXPECT_EQ(answer.document.ReadInt(protocol::kResultGroup, key::HostReplied, 2), 0);
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], "about to fail");
  EXPECT_EQ(lines[3], "the check broke");
}

TEST_F(AgentDaemonTest, HeartbeatIsAnsweredWhileEveryWorkerIsBusy) {
  gateOpen = false;
  waitingChecks = 0;
  StartDaemon(kTestChecks);
  const int workers = static_cast<int>(messaging::ListenerOptions{}.workerThreads);
  const int slowChecks = workers + 4;
  std::vector<std::future<messaging::Completion>> slow;
  for (int i = 0; i < slowChecks; ++i) slow.push_back(SendAsync(cmd::CheckFileExists, daemon_->ListeningPort()));
  const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
  while (waitingChecks < workers && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(waitingChecks, workers);
  const auto heartbeat = Send(cmd::AgentHeartBeat);
  EXPECT_EQ(heartbeat.document.ReadInt(protocol::kResultGroup, key::AgentReplied, 2), 0);
  {
    std::lock_guard guard(gateLock);
    gateOpen = true;
  }
  gateOpened.notify_all();
  for (auto& answer : slow) {
    ASSERT_EQ(answer.wait_for(kAnswerWait), std::future_status::ready);
    EXPECT_EQ(answer.get().document.ReadInt(protocol::kResultGroup, key::FileExists, 2), 0);
  }
}

TEST_F(AgentDaemonTest, ShutdownAnswersBeforeTheServiceIsAskedToStop) {
  StartDaemon();
  std::promise<void> answered;
  std::shared_future<void> answerSeen = answered.get_future().share();
  std::promise<bool> stopAsked;
  std::atomic<int> stopCalls{0};
  daemon_->SetStopService([&](AgentContext&) {
    // The answer must already be on its way: the stop waits for it, and a stop asked for
    // before the answer was written would never see it.
    const bool answerFirst = answerSeen.wait_for(kAnswerWait) == std::future_status::ready;
    if (stopCalls++ == 0) stopAsked.set_value(answerFirst);
  });
  RestartDaemon();

  messaging::CommandMessage message;
  message.commandId = cmd::ShutdownAgent;
  message.document.SetInt(protocol::kParameterGroup, key::DepType, protocol::deploy::RemoteUpgrade);
  std::promise<messaging::Completion> completion;
  sender_.Send("127.0.0.1", std::to_string(daemon_->ListeningPort()), std::move(message),
               std::chrono::milliseconds(15000), [&](messaging::Completion c) {
                 completion.set_value(std::move(c));
                 answered.set_value();
               });
  auto answer = completion.get_future();
  ASSERT_EQ(answer.wait_for(kAnswerWait), std::future_status::ready);
  const auto reply = answer.get();
  EXPECT_EQ(reply.status, SendStatus::Answered);
  EXPECT_EQ(reply.document.ReadInt(protocol::kResultGroup, key::AgentShuttingDown, -1), 0);
  EXPECT_EQ(reply.document.ReadInt(protocol::kParameterGroup, key::DepType, 0), protocol::deploy::RemoteUpgrade);

  auto asked = stopAsked.get_future();
  ASSERT_EQ(asked.wait_for(kAnswerWait), std::future_status::ready);
  EXPECT_TRUE(asked.get());

  // What the service's stop does: the listener goes off and the agent no longer answers.
  const uint16_t port = daemon_->ListeningPort();
  ASSERT_TRUE(daemon_->DataModuleStop());
  EXPECT_EQ(daemon_->ListeningPort(), 0);
  auto late = SendAsync(cmd::AgentHeartBeat, port);
  ASSERT_EQ(late.wait_for(kAnswerWait), std::future_status::ready);
  EXPECT_EQ(late.get().status, SendStatus::Undeliverable);
  EXPECT_EQ(stopCalls, 1);
}

}  // namespace
}  // namespace harlune::agent::test
