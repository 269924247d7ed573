// Runs the built HarluneAgent program.

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "platform/system/ProcessRunner.h"
#include "tests/agent/AgentDaemonFixture.h"
#include "tests/checks/TinyHttpServer.h"

extern char** environ;

namespace harlune::agent::test {
namespace {

using namespace std::chrono_literals;

const std::string kProgram = std::string(HARLUNE_BINARY_DIR) + "/agent/HarluneAgent";
constexpr uint16_t kAgentPort = 40130;

// Whether something accepts connections on 127.0.0.1 at the port.
bool PortAnswers(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// Waits until nobody (for instance another test's agent) holds the port, at most 10 s.
bool WaitForFreePort(uint16_t port) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (PortAnswers(port)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

messaging::Completion SendToAgent(messaging::Sender& sender, int32_t commandId, std::chrono::milliseconds timeout) {
  std::promise<messaging::Completion> done;
  messaging::CommandMessage message;
  message.commandId = commandId;
  sender.Send("127.0.0.1", std::to_string(kAgentPort), std::move(message), timeout,
              [&](messaging::Completion c) { done.set_value(std::move(c)); });
  return done.get_future().get();
}

std::optional<std::string> CurrentPath() {
  const char* path = std::getenv("PATH");
  return path ? std::optional<std::string>(path) : std::nullopt;
}

// What PATH becomes when a folder of stand-in tools comes first.
std::string PathWithToolsFirst(const std::filesystem::path& tools) {
  return tools.string() + ":" + CurrentPath().value_or("/usr/bin:/bin");
}

// The agent program run with "--run" on the fixed port, its agent folder a temporary one and
// outside systemd (whatever runs the tests), or, given a folder of stand-in tools (systemctl),
// as if under systemd with those tools first on its PATH.
class RunningAgent {
 public:
  explicit RunningAgent(const std::filesystem::path& systemdTools = {})
      : underSystemd_("INVOCATION_ID",
                      systemdTools.empty() ? std::nullopt : std::optional<std::string>("0123456789abcdef")),
        path_("PATH", systemdTools.empty() ? CurrentPath() : PathWithToolsFirst(systemdTools)) {
    // The tests of this program take the fixed port one at a time.
    ::flock(portLock_.get(), LOCK_EX);
    // Another agent may hold the fixed port for a while: wait for it, and start again when the
    // port was taken between the wait and the start.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!WaitForFreePort(kAgentPort)) break;
      char* argv[] = {const_cast<char*>(kProgram.c_str()), const_cast<char*>("--run"), nullptr};
      if (::posix_spawn(&pid_, kProgram.c_str(), nullptr, nullptr, argv, environ) != 0) break;
      while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) break;  // it ended (the port was taken): again
        if (HeartbeatAnswered() && ::waitpid(pid_, &status, WNOHANG) == 0) return;
        std::this_thread::sleep_for(50ms);
      }
      pid_ = -1;
    }
    ADD_FAILURE() << "the agent never answered a heartbeat on port 40130";
  }
  ~RunningAgent() {
    if (pid_ > 0) WaitForExit(0s);
  }
  RunningAgent(const RunningAgent&) = delete;
  RunningAgent& operator=(const RunningAgent&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  messaging::Sender& sender() { return sender_; }
  std::filesystem::path folder() const { return state_.path(); }

  // The exit status, or nothing when it did not end within the limit (it is killed then).
  std::optional<int> WaitForExit(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return std::nullopt;
      }
      std::this_thread::sleep_for(20ms);
    }
    pid_ = -1;
    return status;
  }

 private:
  bool HeartbeatAnswered() {
    const auto answer = SendToAgent(sender_, protocol::cmd::AgentHeartBeat, 2000ms);
    return answer.status == messaging::SendStatus::Answered &&
           answer.document.ReadInt(protocol::kResultGroup, protocol::key::AgentReplied, 2) == 0;
  }

  class PortLock {
   public:
    PortLock() : fd_(::open("/tmp/harlune-agent-test-port-40130.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {}
    ~PortLock() {
      if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

   private:
    int fd_;
  };

  PortLock portLock_;
  TempDir state_;
  ScopedEnv stateDirectory_{"STATE_DIRECTORY", state_.path().string()};
  ScopedEnv underSystemd_;
  ScopedEnv path_;
  ScopedEnv noNotifySocket_{"NOTIFY_SOCKET", std::nullopt};
  messaging::Sender sender_{TestSenderOptions()};
  pid_t pid_ = -1;
};

void ExpectCleanEnd(RunningAgent& agent) {
  const auto status = agent.WaitForExit(20s);
  ASSERT_TRUE(status.has_value()) << "the agent did not end";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_FALSE(PortAnswers(kAgentPort));
  EXPECT_NE(ReadText(agent.folder() / "Harlune Agent.log").find("Harlune Agent v2.0.1 Started "), std::string::npos);
}

TEST(AgentProgram, RunsInTheForegroundUntilSigterm) {
  RunningAgent agent;
  ASSERT_TRUE(agent.started());
  ASSERT_EQ(::kill(agent.pid(), SIGTERM), 0);
  ExpectCleanEnd(agent);
}

TEST(AgentProgram, ShutdownCommandAnswersAndThenEndsTheProgramOutsideSystemd) {
  RunningAgent agent;
  ASSERT_TRUE(agent.started());
  const auto answer = SendToAgent(agent.sender(), protocol::cmd::ShutdownAgent, 10000ms);
  EXPECT_EQ(answer.status, messaging::SendStatus::Answered);
  EXPECT_EQ(answer.document.ReadInt(protocol::kResultGroup, protocol::key::AgentShuttingDown, -1), 0);
  ExpectCleanEnd(agent);
}

// A stop, asked by command 104 or by SIGTERM, while website checks hang on a silent server:
// the program ends at once, the checks abandoned, instead of waiting for their time-out.
TEST(AgentProgram, StopAbandonsTheChecksUnderWay) {
  enum class Stop { ShutdownCommand, Sigterm };
  for (const Stop stop : {Stop::ShutdownCommand, Stop::Sigterm}) {
    RunningAgent agent;
    ASSERT_TRUE(agent.started());
    harlune::testing::TinyHttpServer server;
    constexpr int kHanging = 3;
    for (int i = 0; i < kHanging; ++i) {
      messaging::CommandMessage message;
      message.commandId = protocol::cmd::TestWebsite;
      message.document.SetString(protocol::kParameterGroup, protocol::key::Website, server.Url("/silent"));
      agent.sender().Send("127.0.0.1", std::to_string(kAgentPort), std::move(message), 200s, [](messaging::Completion) {});
    }
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (server.Requests() < kHanging && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(server.Requests(), kHanging);
    if (stop == Stop::ShutdownCommand) {
      const auto answer = SendToAgent(agent.sender(), protocol::cmd::ShutdownAgent, 10000ms);
      EXPECT_EQ(answer.document.ReadInt(protocol::kResultGroup, protocol::key::AgentShuttingDown, -1), 0);
    } else {
      ASSERT_EQ(::kill(agent.pid(), SIGTERM), 0);
    }
    ExpectCleanEnd(agent);  // well before the checks' own 50 s
  }
}

// Under systemd, command 104 asks systemctl for the stop once its answer is out; a systemctl
// that hangs holds neither the connections nor a SIGTERM, which ends the program at once.
TEST(AgentProgram, UnderSystemdASigtermEndsTheProgramWhileSystemctlHangs) {
  TempDir tools;
  const auto started = tools.path() / "started";
  WriteText(tools.path() / "systemctl", "#!/bin/sh\necho \"$@\" > '" + started.string() + "'\nexec sleep 60 </dev/null >/dev/null 2>&1\n");
  ::chmod((tools.path() / "systemctl").c_str(), 0700);
  RunningAgent agent(tools.path());
  ASSERT_TRUE(agent.started());
  const auto answer = SendToAgent(agent.sender(), protocol::cmd::ShutdownAgent, 10000ms);
  EXPECT_EQ(answer.document.ReadInt(protocol::kResultGroup, protocol::key::AgentShuttingDown, -1), 0);
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!std::filesystem::exists(started) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(std::filesystem::exists(started)) << "systemctl was never asked";
  ASSERT_EQ(::kill(agent.pid(), SIGTERM), 0);
  const auto status = agent.WaitForExit(10s);  // the stop waits one second for work under way
  ASSERT_TRUE(status.has_value()) << "the agent waited for systemctl";
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_FALSE(PortAnswers(kAgentPort));
}

// Runs the program with its arguments; returns its exit code and what it printed.
std::pair<int, std::string> RunAgentProgram(const std::vector<std::string>& arguments, const TempDir& temp) {
  std::vector<std::string> argv{kProgram};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const auto output = temp.path() / "output.txt";
  const platform::ProcessResult result = platform::RunProcess(argv, output, 30s);
  EXPECT_TRUE(result.started);
  return {result.exitCode, ReadText(output)};
}

TEST(AgentProgram, InstallAndUninstallSwitchesWriteAndRemoveTheUnit) {
  TempDir temp;
  ScopedEnv unitDir("HARLUNE_UNIT_DIR", temp.path().string());
  const auto unit = temp.path() / "HlAgent.service";
  const std::string execStart = "ExecStart=" + std::filesystem::canonical(kProgram).string() + " --run\n";

  for (const char* install : {"--install", "-i"}) {
    EXPECT_EQ(RunAgentProgram({install}, temp).first, 0) << install;
    EXPECT_NE(ReadText(unit).find(execStart), std::string::npos) << ReadText(unit);
  }
  EXPECT_EQ(RunAgentProgram({"--uninstall"}, temp).first, 0);
  EXPECT_FALSE(std::filesystem::exists(unit));
  EXPECT_EQ(RunAgentProgram({"-u"}, temp).first, 1);  // nothing installed
}

TEST(AgentProgram, PrintsUsageWithoutASwitchAndRefusesAnUnknownOne) {
  TempDir temp;
  const auto [noSwitch, usage] = RunAgentProgram({}, temp);
  EXPECT_EQ(noSwitch, 0);
  EXPECT_NE(usage.find("Daemon application"), std::string::npos) << usage;
  EXPECT_NE(usage.find("--install"), std::string::npos);
  EXPECT_EQ(RunAgentProgram({"--bogus"}, temp).first, 2);
}

}  // namespace
}  // namespace harlune::agent::test
