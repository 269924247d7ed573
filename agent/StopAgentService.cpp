/*
 * Asks systemd to stop the agent's unit without waiting for the stop, or sends SIGTERM to this
 * process when not running under systemd. Each way a request can fail only produces a log line.
 */
#include "agent/StopAgentService.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <string>

#include "platform/system/ProcessRunner.h"
#include "platform/system/ServiceUnit.h"

namespace harlune::agent {

namespace {

constexpr std::chrono::seconds kStopRequestTimeLimit{30};
constexpr int kSystemctlUnitNotLoaded = 5;  // systemctl's exit code for an unknown unit

}  // namespace

void StopAgentService(AgentContext& agent) {
  if (!platform::RunsUnderSystemd()) {
    ::kill(::getpid(), SIGTERM);
    return;
  }
  platform::ProcessResult result;
  try {
    result = platform::RunProcess({"systemctl", "--no-block", "stop", platform::kServiceUnitName}, "/dev/null",
                                  kStopRequestTimeLimit);
  } catch (const std::exception&) {
    // An exception from RunProcess is treated like a tool that never started and logs the same
    // line.
    result.started = false;
  }
  if (!result.started) {
    agent.Log("OpenSCManager");
  } else if (result.exitCode == kSystemctlUnitNotLoaded) {
    agent.Log("OpenService");
  } else if (result.timedOut || result.exitCode != 0) {
    agent.Log("Error to control service stop");
  }
}

}  // namespace harlune::agent
