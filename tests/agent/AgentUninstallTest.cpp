// "--uninstall" while the agent runs: the unit goes only once the agent has ended; an agent that
// still runs is named and the unit stays. systemd does not run here: a stand-in systemctl stops
// the agent as systemd would, or does nothing.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/system/FileDescriptor.h"
#include "platform/system/ProcessRunner.h"
#include "platform/system/ServiceUnit.h"
#include "tests/agent/AgentTestSupport.h"

extern char** environ;

namespace harlune::agent::test {
namespace {

using namespace std::chrono_literals;

const std::string kBuiltAgent = std::string(HARLUNE_BINARY_DIR) + "/agent/HarluneAgent";

// True when a connection to the agent's fixed port on the loopback address succeeds, that is, when
// some agent is listening there.
bool PortAnswers() {
  const platform::FileDescriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(40130);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return ::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// Polls every 20 ms; returns true at once when the condition already holds, and false once the
// limit passes with it still false.
template <typename TCondition>
bool WaitFor(TCondition condition, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// How the script named systemctl behaves: on stop it kills the pid the test wrote, or it exits
// doing nothing; with NotRunning, HARLUNE_SYSTEMCTL is left unset.
enum class TSystemd { StopEndsTheAgent, StopDoesNothing, NotRunning };

TEST(AgentProgram, UninstallRemovesTheServiceOnlyOnceTheAgentHasEnded) {
  // The unit stays and the exit code is 1 exactly when an agent is still running after the stop
  // attempt; otherwise the unit is removed and the code is 0.
  const struct {
    const char* name;
    bool agentRuns;
    TSystemd systemd;
    int exitCode;
    const char* says;
    bool unitStays;
  } cases[] = {
      {"agent not running", false, TSystemd::StopDoesNothing, 0, "Service HlAgent removed.\n", false},
      {"agent running, systemd stops it", true, TSystemd::StopEndsTheAgent, 0,
       "Service HlAgent stopped.\nService HlAgent removed.\n", false},
      {"agent running, the stop leaves it running", true, TSystemd::StopDoesNothing, 1, "after systemctl stop", true},
      {"agent running, no systemd to stop it", true, TSystemd::NotRunning, 1, "and systemd cannot stop it here", true},
  };
  // The agent program tests take the fixed port one at a time.
  const platform::FileDescriptor portLock(::open("/tmp/harlune-agent-test-port-40130.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  // The program tests use the same lock file, so agents started there and here never compete for
  // port 40130 at the same time.
  ASSERT_EQ(::flock(portLock.get(), LOCK_EX), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir temp;
    // A copy of its own, so that only this agent runs the program that the unit names.
    const auto agent = temp.path() / "HarluneAgent";
    std::filesystem::copy_file(kBuiltAgent, agent);
    const auto systemctl = temp.path() / "systemctl";
    // The first script kills the process whose id the test writes to the pid file, but only when
    // its first argument is stop; the other script only exits 0.
    WriteText(systemctl, c.systemd == TSystemd::StopEndsTheAgent
                             ? "#!/bin/sh\n[ \"$1\" = stop ] && kill $(cat '" + (temp.path() / "pid").string() + "')\nexit 0\n"
                             : "#!/bin/sh\nexit 0\n");
    // owner_all gives the owner read, write and execute, which is enough for the program to run
    // the script.
    std::filesystem::permissions(systemctl, std::filesystem::perms::owner_all);
    const ScopedEnv units("HARLUNE_UNIT_DIR", temp.path().string());
    // Left unset for NotRunning, so the program has no systemctl to ask.
    const ScopedEnv told("HARLUNE_SYSTEMCTL", c.systemd == TSystemd::NotRunning ? std::nullopt
                                                                                : std::optional<std::string>(systemctl.string()));
    const ScopedEnv state("STATE_DIRECTORY", temp.path().string());
    // Installing first gives uninstall a unit that names this copy.
    ASSERT_EQ(platform::RunProcess({agent.string(), "--install"}, temp / "out", 60s).exitCode, 0);
    pid_t pid = -1;
    if (c.agentRuns) {
      // The port must be free first, so the agent answering later is this one.
      ASSERT_TRUE(WaitFor([] { return !PortAnswers(); }, 30s)) << "another agent holds the port";
      const char* argv[] = {agent.c_str(), "--run", nullptr};
      ASSERT_EQ(::posix_spawn(&pid, agent.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ), 0);
      // Written before waiting on the port, so the script can read it when uninstall asks for the
      // stop.
      WriteText(temp / "pid", std::to_string(pid));
      ASSERT_TRUE(WaitFor(PortAnswers, 30s));
    }
    // The message is searched in both the output file and the kept error text, since it may be
    // printed to either.
    const auto uninstall = platform::RunProcessKeepingErrors({agent.string(), "--uninstall"}, std::nullopt, temp / "out", 60s);
    EXPECT_EQ(uninstall.exitCode, c.exitCode) << uninstall.errorOutput;
    EXPECT_NE((ReadText(temp / "out") + uninstall.errorOutput).find(c.says), std::string::npos)
        << ReadText(temp / "out") << uninstall.errorOutput;
    EXPECT_EQ(std::filesystem::exists(temp / "HlAgent.service"), c.unitStays);
    if (c.unitStays) {
      // The error must name the running agent's process id; pid is set in every case where the
      // unit stays.
      EXPECT_NE(uninstall.errorOutput.find("is still running (process " + std::to_string(pid)), std::string::npos);
      EXPECT_TRUE(PortAnswers());  // and it says so: the service is not reported removed
    }
    // An agent still running is ended and reaped, so the next case finds the port free; waitpid
    // also reaps one already killed by the script.
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
}

// A unit written for a path must give back the same path, even with spaces, percent, dollar,
// backslash and quote characters; text without a program line gives nothing.
TEST(AgentServiceUnit, TheProgramOfAUnitIsReadAsItWasWritten) {
  for (const std::string path : {"/opt/harlune/HarluneAgent", "/opt/my agents/100%/$HOME/a\\b\"c"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(platform::UnitProgram(platform::AgentUnitText(path)), std::filesystem::path(path));
  }
  EXPECT_EQ(platform::UnitProgram("[Unit]\nDescription=x\n"), std::nullopt);
}

}  // namespace
}  // namespace harlune::agent::test
