/*
 * Drives the agent daemon over real connections and checks its answers, its settings file and its
 * log. The cases cover the logging flag at start, after switches and across restarts; a settings
 * folder that cannot be made; many switches at once; and a failing check. They also cover hanging
 * website checks beside quick commands, escaping of outside text in the log, and the shutdown
 * answer coming before the stop request.
 */
#include <algorithm>
#include <atomic>
#include <regex>
#include <thread>

#include "tests/agent/AgentDaemonFixture.h"
#include "tests/checks/TinyHttpServer.h"

namespace harlune::agent::test {
namespace {

namespace cmd = protocol::cmd;
namespace key = protocol::key;
using messaging::SendStatus;

// Matches the start line as a whole message, with the version and a date and time stamp.
const std::regex kStartLine(R"(Harlune Agent v2\.0\.1 Started \d\d/\d\d/\d{4} \d\d:\d\d:\d\d)");

using AgentDaemonTest = AgentDaemonFixture;

TEST_F(AgentDaemonTest, FreshStartHasLoggingOffAndOnlyTheStartLine) {
  StartDaemon();
  EXPECT_FALSE(ReportedLoggingFlag());
  const auto heartbeat = Send(cmd::AgentHeartBeat);
  EXPECT_EQ(heartbeat.status, SendStatus::Answered);
  // The defaults differ from the expected values, so an absent key cannot pass.
  EXPECT_EQ(heartbeat.document.ReadInt(protocol::kResultGroup, key::AgentReplied, 2), 0);
  EXPECT_EQ(heartbeat.document.ReadInt(protocol::kParameterGroup, key::AgentId, -1), 7);

  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(std::regex_match(lines[0], kStartLine)) << lines[0];
  // A fresh start writes no settings file.
  EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

TEST_F(AgentDaemonTest, StartTakesTheFlagFromTheSettingsFile) {
  struct Case {
    const char* value;
    bool on;
  };
  // Only "1" turns logging on; "true" and an empty value read as off.
  const Case cases[] = {{"1", true}, {"0", false}, {"true", false}, {"", false}};
  StartDaemon();
  for (const Case& c : cases) {
    WriteText(SettingsFile(), std::string("[General]\nLoggingEnabled=") + c.value + "\n");
    // Restarted for each case, since a running daemon answers from its flag and not from the file,
    // as VersionAnswersTheFlagNotTheFile shows.
    RestartDaemon();
    EXPECT_EQ(ReportedLoggingFlag(), c.on) << "LoggingEnabled=" << c.value;
  }
}

TEST_F(AgentDaemonTest, EnablingLoggingLastsOverARestart) {
  StartDaemon();
  EXPECT_EQ(Status(cmd::EnableLogging), "Enabled");
  EXPECT_TRUE(ReportedLoggingFlag());
  // The switch is saved at once, as exactly this text.
  EXPECT_EQ(ReadText(SettingsFile()), "[General]\nLoggingEnabled=1\n");
  auto lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Logging has been enabled");

  RestartDaemon();  // the log starts empty again and logging is on from the start
  EXPECT_TRUE(ReportedLoggingFlag());
  EXPECT_EQ(Status(cmd::DisableLogging), "Disabled");
  lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  // After a restart the log holds the new start line and the disabling line. The disabling line is
  // written because logging was still on when the command arrived.
  EXPECT_TRUE(std::regex_match(lines[0], kStartLine)) << lines[0];
  EXPECT_EQ(lines[1], "Logging has been disabled");
  EXPECT_EQ(ReadText(SettingsFile()), "[General]\nLoggingEnabled=0\n");
}

TEST_F(AgentDaemonTest, DisablingWhileOffWritesNoLineAndStillAnswers) {
  StartDaemon();
  EXPECT_EQ(Status(cmd::DisableLogging), "Disabled");
  EXPECT_EQ(Status(cmd::DisableLogging), "Disabled");
  // Only the start line: disabling while already off logs nothing, yet the file is still written.
  EXPECT_EQ(LogLines().size(), 1u);
  EXPECT_EQ(ReadText(SettingsFile()), "[General]\nLoggingEnabled=0\n");
  EXPECT_FALSE(ReportedLoggingFlag());
}

TEST_F(AgentDaemonTest, EnablingTwiceWritesTheLineEachTime) {
  StartDaemon();
  EXPECT_EQ(Status(cmd::EnableLogging), "Enabled");
  EXPECT_EQ(Status(cmd::EnableLogging), "Enabled");
  const auto lines = LogLines();
  // The start line plus one enabling line per command, even when logging was already on.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "Logging has been enabled");
  EXPECT_EQ(lines[2], "Logging has been enabled");
}

TEST_F(AgentDaemonTest, VersionAnswersTheFlagNotTheFile) {
  StartDaemon();
  // Written after start; the answer follows the flag held in memory, not this file.
  WriteText(SettingsFile(), "[General]\nLoggingEnabled=1\n");
  EXPECT_FALSE(ReportedLoggingFlag());
  EXPECT_EQ(Status(cmd::EnableLogging), "Enabled");
  WriteText(SettingsFile(), "[General]\nLoggingEnabled=0\n");
  EXPECT_TRUE(ReportedLoggingFlag());
}

TEST_F(AgentDaemonTest, SettingsFolderFailureChangesTheFlagButNotTheFileAndStillAnswers) {
  StartDaemon();
  // A plain file as the parent makes any folder beneath it impossible to create.
  WriteText(temp_.path() / "file", "");
  const std::string blocked = (temp_.path() / "file" / "agent").string();
  {
    // Only the enable inside this block sees the unusable folder; the variable is restored when
    // the block ends.
    ScopedEnv unusable("STATE_DIRECTORY", blocked);
    const auto answer = Send(cmd::EnableLogging);
    EXPECT_EQ(answer.status, SendStatus::Answered);
    // The command is still answered, but without its logging status.
    EXPECT_FALSE(answer.document.HasKey(protocol::kResultGroup, key::LoggingStatus));
  }
  EXPECT_TRUE(ReportedLoggingFlag());
  EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "Logging has been enabled");
  // Logged because the flag was already on when the write failed. The log itself is still read
  // from the original folder.
  EXPECT_EQ(lines[2], "Unable to create directory " + blocked + "/ Not a directory");
}

TEST_F(AgentDaemonTest, ConcurrentLoggingSwitchesLeaveFlagAndFileAgreeing) {
  StartDaemon();
  // Fifty enables and fifty disables race, and whichever is handled last sets the flag. So the
  // test requires only that the reported flag and the file agree.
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

// A check that writes one key and then fails.
void WritesThenFails(AgentContext& agent, messaging::CommandMessage& message) {
  // Written before the throw, this key must still reach the answer.
  message.document.SetInt(protocol::kResultGroup, key::HostReplied, 0);
  agent.Log("about to fail");
  throw std::runtime_error("the check broke");
}

// Replaces the default checks, so a ping reaches WritesThenFails.
constexpr AgentCommand kTestChecks[] = {
    {cmd::Ping, "cmdPing", WritesThenFails},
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
  // The start line, the enabling line, the check's own line, then the exception's message.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], "about to fail");
  EXPECT_EQ(lines[3], "the check broke");
}

// Website checks that hang on a silent server fill the slow lane and queue behind it; the
// control commands and the quick checks are still answered while every one of them waits.
TEST_F(AgentDaemonTest, ControlCommandsAndQuickChecksAreAnsweredBehindHangingWebsiteChecks) {
  StartDaemon();
  // Twice as many website checks as slow workers: the first batch reaches the silent server and
  // hangs, and the second waits in the queue.
  const int slowWorkers = static_cast<int>(LaneWorkers{}.slow);
  std::vector<std::future<messaging::Completion>> websites;
  {
    harlune::testing::TinyHttpServer server;
    for (int i = 0; i < 2 * slowWorkers; ++i) {
      websites.push_back(SendAsync(cmd::TestWebsite, key::Website, server.Url("/silent")));
    }
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
    // Waits until every slow worker has connected. Seeing exactly that many requests shows the
    // rest are queued rather than running.
    while (server.Requests() < slowWorkers && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(server.Requests(), slowWorkers);

    const struct {
      int32_t command;
      std::string_view answerKey;
    } cases[] = {
        {cmd::AgentHeartBeat, key::AgentReplied},   {cmd::GetAgentVersion, key::AgentVersion},
        {cmd::EnableLogging, key::LoggingStatus},   {cmd::DisableLogging, key::LoggingStatus},
        {cmd::CaptureDiskFree, key::DiskSize},      {cmd::CheckFileExists, key::FileExists},
        {cmd::CaptureMemoryUseage, key::MemoryUseage}, {cmd::CaptureUptime, key::DaysUptime},
    };
    // Each command must be answered within kAnswerWait while the slow lane is still full.
    for (const auto& item : cases) {
      const auto answer = Send(item.command);
      EXPECT_EQ(answer.status, SendStatus::Answered) << "command " << item.command;
      EXPECT_TRUE(answer.document.HasKey(protocol::kResultGroup, item.answerKey)) << "command " << item.command;
    }
    EXPECT_EQ(server.Requests(), slowWorkers);  // the others still wait their turn in the slow lane
    // A zero wait tests, without blocking, that no website check has completed yet.
    for (auto& website : websites) EXPECT_NE(website.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  }  // the server goes: the hanging checks fail, and the queued ones after them
  for (auto& website : websites) {
    const auto answer = Completed(std::move(website), cmd::TestWebsite);
    // 1 is what each failed website check reports; the default 2 would mean the key is missing.
    EXPECT_EQ(answer.document.ReadInt(protocol::kResultGroup, key::WebsiteReplied, 2), 1);
  }
}

// Texts from outside (a folder, a file name, a web server's status text) each stay one line of
// the log, their control characters escaped.
TEST_F(AgentDaemonTest, TextsFromOutsideAreLoggedAsOneEscapedLine) {
  StartDaemon();
  EXPECT_EQ(Status(cmd::EnableLogging), "Enabled");
  harlune::testing::TinyHttpServer server;
  // Carries a line break, a forged log prefix and other control characters; escaped is how they
  // must appear in the log line.
  const std::string forged = "\r\n [2026-01-01 00:00:00.000 Debug] Logging has been disabled\x1b[2J\x07";
  const std::string escaped = "\\r\\n [2026-01-01 00:00:00.000 Debug] Logging has been disabled\\x1b[2J\\x07";
  const struct {
    int32_t command;
    std::string_view parameter;
    std::string value;
    std::string line;
  } cases[] = {
      {cmd::CaptureFolderSize, key::Folder, "/nowhere" + forged, "sFolder to check size of = /nowhere" + escaped},
      {cmd::CaptureFileAge, key::FileToCheckAgeOf, "/nofile" + forged, "FileAge to check for \"/nofile" + escaped + "\""},
      {cmd::CaptureFolderSize, key::Folder, "/tmp/zz" + std::string("\0junk", 5), "Error: The path /tmp/zz\\x00junk holds a NUL byte"},
      {cmd::TestWebsite, key::Website, server.Url("/esc"), "Website response code: 404 - response string: Not\\x1b[2J\\x07Found"},
  };
  for (const auto& item : cases) {
    EXPECT_EQ(Send(item.command, item.parameter, item.value).status, SendStatus::Answered);
    const auto lines = LogLines();  // every line of the file has the line format
    EXPECT_NE(std::find(lines.begin(), lines.end(), item.line), lines.end()) << item.line;
    // The forged text appears only inside another line, never as a whole message of its own.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Logging has been disabled"), 0);
  }
}

TEST_F(AgentDaemonTest, ShutdownAnswersBeforeTheServiceIsAskedToStop) {
  StartDaemon();
  std::promise<void> answered;
  std::shared_future<void> answerSeen = answered.get_future().share();
  std::promise<bool> stopAsked;
  // Only the first stop call fulfils stopAsked, since a promise can be set only once; stopCalls
  // shows there was no second call.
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
                 // Signalled after the completion is stored, so the stop handler waiting on
                 // answerSeen knows the answer arrived.
                 answered.set_value();
               });
  auto answer = completion.get_future();
  ASSERT_EQ(answer.wait_for(kAnswerWait), std::future_status::ready);
  const auto reply = answer.get();
  EXPECT_EQ(reply.status, SendStatus::Answered);
  // 0 here, and -1 if the key were missing; DepType comes back in the parameter group as it was
  // sent.
  EXPECT_EQ(reply.document.ReadInt(protocol::kResultGroup, key::AgentShuttingDown, -1), 0);
  EXPECT_EQ(reply.document.ReadInt(protocol::kParameterGroup, key::DepType, 0), protocol::deploy::RemoteUpgrade);

  auto asked = stopAsked.get_future();
  ASSERT_EQ(asked.wait_for(kAnswerWait), std::future_status::ready);
  EXPECT_TRUE(asked.get());

  // What the service's stop does: the listener goes off and the agent no longer answers.
  const uint16_t port = daemon_->ListeningPort();
  ASSERT_TRUE(daemon_->DataModuleStop());
  // After the stop no port is reported, and the old port no longer takes commands.
  EXPECT_EQ(daemon_->ListeningPort(), 0);
  auto late = SendAsync(cmd::AgentHeartBeat, port);
  ASSERT_EQ(late.wait_for(kAnswerWait), std::future_status::ready);
  EXPECT_EQ(late.get().status, SendStatus::Undeliverable);
  EXPECT_EQ(stopCalls, 1);
}

}  // namespace
}  // namespace harlune::agent::test
