// The built remote runner and the real ssh and scp against a stand-in ssh server on loopback that
// sends its greeting and then nothing: the runner gives up with a reason in words, and when the
// program that started it ends, it ends with the ssh and scp under way.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/system/ProcessRunner.h"
#include "protocol/DeployToolExitCodes.h"
#include "tests/deploy/FakeProgram.h"
#include "tests/fixtures/TempFolder.h"

extern char** environ;

namespace harlune::testing {
namespace {

using namespace std::chrono_literals;

const std::string kRemoteRunner = std::string(HARLUNE_BINARY_DIR) + "/console/ui/psexec.exe";
const std::string kSetup = std::string(HARLUNE_BINARY_DIR) + "/console/ui/HLAgentSetup.exe";

// Accepts on 127.0.0.1, sends an ssh server's greeting and then nothing, holding every
// connection open until it is gone.
class StallingSshServer {
 public:
  StallingSshServer() {
    Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(Listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(Listener, 8) != 0 ||
        ::getsockname(Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("Unable to listen on 127.0.0.1");
    }
    Port = ntohs(address.sin_port);
    Server = std::thread([this] {
      for (;;) {
        const int connection = ::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) return;  // the listener was shut down
        const char greeting[] = "SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n";
        [[maybe_unused]] const auto sent = ::send(connection, greeting, sizeof greeting - 1, MSG_NOSIGNAL);
        const std::lock_guard<std::mutex> hold(Lock);
        Connections.push_back(connection);
      }
    });
  }
  ~StallingSshServer() {
    ::shutdown(Listener, SHUT_RDWR);
    Server.join();
    ::close(Listener);
    for (const int connection : Connections) ::close(connection);
  }
  std::size_t Accepted() {
    const std::lock_guard<std::mutex> hold(Lock);
    return Connections.size();
  }
  uint16_t Port = 0;

 private:
  int Listener = -1;
  std::thread Server;
  std::mutex Lock;
  std::vector<int> Connections;
};

// ssh and scp themselves, pointed at the server's port, each noting its process id.
class StallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access("/usr/bin/ssh", X_OK) != 0 || ::access("/usr/bin/scp", X_OK) != 0) {
      GTEST_SKIP() << "ssh and scp are not installed (scripts/install-deps.sh installs them)";
    }
    for (const auto& [name, port] : {std::pair<std::string, std::string>{"ssh", "-p"}, {"scp", "-P"}}) {
      std::ofstream script(Tools / name);
      script << "#!/bin/sh\necho $$ >> '" << (Tools / "pids").string() << "'\nexec /usr/bin/" << name << " " << port
             << " " << Server.Port << " -o UserKnownHostsFile='" << (Tools / "known_hosts").string() << "' \"$@\"\n";
      script.close();
      std::filesystem::permissions(Tools / name, std::filesystem::perms::owner_all);
    }
    ::setenv("HARLUNE_SSH_PROGRAM", (Tools / "ssh").c_str(), 1);
    ::setenv("HARLUNE_SCP_PROGRAM", (Tools / "scp").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("HARLUNE_SSH_PROGRAM");
    ::unsetenv("HARLUNE_SCP_PROGRAM");
  }
  std::vector<pid_t> ToolPids() {
    std::vector<pid_t> pids;
    std::ifstream in(Tools / "pids");
    for (pid_t pid = 0; in >> pid;) pids.push_back(pid);
    return pids;
  }
  StallingSshServer Server;
  TempFolder Tools{"harlune-stall"};
};

// Whether the process has ended (a zombie that no one has reaped yet counts as ended).
bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const auto close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z';
}

TEST_F(StallTest, AServerThatGreetsAndThenFallsSilentIsGivenUpWithAReason) {
  const auto started = std::chrono::steady_clock::now();
  const auto run = platform::RunProcessKeepingErrors(
      {kRemoteRunner, "\\\\127.0.0.1", "-h", "-u \"DOM\\bob\"", "-c", "-f", kSetup, "/VERYSILENT"}, "pw\n",
      Tools / "out", 10min);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, protocol::exitcode::RemoteHostStoppedAnswering) << run.errorOutput;
  EXPECT_EQ(run.errorOutput.rfind("psexec: 127.0.0.1 answered over ssh and then stopped answering: given up after 45 s "
                                  "of silence\n",
                                  0),
            0U)
      << run.errorOutput;
  EXPECT_GE(Server.Accepted(), 1U);
  for (const pid_t pid : ToolPids()) EXPECT_TRUE(Ended(pid)) << pid;
  std::cout << "psexec gave up after " << took.count() << " ms\n";
}

// The runner is started by a shell standing in for the console; the shell is killed while scp
// hangs on the silent server, and the runner, scp and its ssh all end.
TEST_F(StallTest, TheRunnerEndsWithItsStarterAndTakesItsToolsWithIt) {
  const std::string command = "\"$0\" '\\\\127.0.0.1' -h '-u bob' -c -f '" + kSetup +
                              "' /VERYSILENT < /dev/null 2> '" + (Tools / "err").string() + "' & echo $! > '" +
                              (Tools / "runner").string() + "'; wait";
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), kRemoteRunner.c_str(), nullptr};
  pid_t starter = -1;
  ASSERT_EQ(::posix_spawn(&starter, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  // scp and the ssh under it run once the server has a connection.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (Server.Accepted() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
  ASSERT_GE(Server.Accepted(), 1U);
  pid_t runner = 0;
  std::ifstream(Tools / "runner") >> runner;
  ASSERT_GT(runner, 0);
  std::vector<pid_t> tools = ToolPids();
  ASSERT_FALSE(tools.empty());
  // The ssh that scp runs under it.
  for (const pid_t scp : std::vector<pid_t>(tools)) {
    std::ifstream children("/proc/" + std::to_string(scp) + "/task/" + std::to_string(scp) + "/children");
    for (pid_t child = 0; children >> child;) tools.push_back(child);
  }
  for (const pid_t pid : tools) EXPECT_FALSE(Ended(pid));
  ::kill(starter, SIGKILL);
  ::waitpid(starter, nullptr, 0);
  std::vector<pid_t> all = tools;
  all.push_back(runner);
  const auto endBy = std::chrono::steady_clock::now() + 30s;
  const auto allEnded = [&] { return std::all_of(all.begin(), all.end(), Ended); };
  while (!allEnded() && std::chrono::steady_clock::now() < endBy) std::this_thread::sleep_for(20ms);
  for (const pid_t pid : all) EXPECT_TRUE(Ended(pid)) << pid;
  EXPECT_EQ(ReadText(Tools / "err"), "psexec: stopped; the ssh or scp under way was ended\n");
  for (const pid_t pid : all) {
    if (!Ended(pid)) ::kill(pid, SIGKILL);
  }
}

}  // namespace
}  // namespace harlune::testing
