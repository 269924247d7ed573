#include "agent/Probes.h"

#include <sys/utsname.h>

#include <exception>
#include <functional>
#include <string_view>
#include <vector>

#include "agent/CheckDocument.h"
#include "agent/CheckHandlers.h"
#include "agent/ProbeOutputFile.h"
#include "platform/system/ProcessRunner.h"

namespace harlune::agent {

namespace {

using Lines = std::vector<std::string>;
using LineMatcher = std::function<bool(const Lines&)>;

std::string KernelLine() {
  utsname system{};
  if (::uname(&system) != 0) return {};
  return std::string(system.sysname) + " " + system.release + " " + system.version + " " + system.machine;
}

void RunTool(const std::vector<std::string>& argv, const ProbeOutputFile& output, std::chrono::milliseconds timeLimit) {
  const std::string& tool = argv.front();
  const platform::ProcessResult result = platform::RunProcess(argv, output.Path(), timeLimit);
  if (!result.started) throw std::runtime_error("Unable to start " + tool);
  if (result.timedOut) {
    throw std::runtime_error(tool + " did not finish within " + std::to_string(timeLimit.count()) + " ms");
  }
  if (result.exitCode != 0) throw std::runtime_error(tool + " ended with exit code " + std::to_string(result.exitCode));
}

// Runs the tool into a fresh temporary file, adds the extra lines, and matches the file's lines.
std::optional<bool> RunProbe(AgentContext& agent, const std::vector<std::string>& argv,
                             std::chrono::milliseconds timeLimit, const Lines& extraLines, const LineMatcher& matches) {
  try {
    const ProbeOutputFile output(agent.AgentFolder());
    RunTool(argv, output, timeLimit);
    for (const auto& line : extraLines) output.AppendLine(line);
    return matches(output.ReadLines());
  } catch (const std::exception& error) {
    agent.Log(error.what());
    return std::nullopt;
  }
}

LineMatcher AnyLineContains(const std::string& text) {
  return [text](const Lines& lines) {
    if (text.empty()) return false;
    for (const auto& line : lines) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  };
}

bool ShowsRunningUnit(const Lines& lines) {
  bool active = false;
  bool running = false;
  for (const std::string_view line : lines) {
    if (line == "ActiveState=active") active = true;
    if (line == "SubState=running") running = true;
  }
  return active && running;
}

void AnswerProbe(messaging::CommandMessage& message, std::string_view key, const std::optional<bool>& answer) {
  if (answer) WriteResult(message, key, YesNo(*answer));
}

}  // namespace

std::optional<bool> IsServiceRunning(AgentContext& agent, const std::string& serviceName,
                                     std::chrono::milliseconds timeLimit) {
  return RunProbe(agent, {"systemctl", "show", "--property=ActiveState,SubState", "--", serviceName}, timeLimit, {},
                  &ShowsRunningUnit);
}

std::optional<bool> IsHotfixInstalled(AgentContext& agent, const std::string& hotfixId,
                                      std::chrono::milliseconds timeLimit) {
  return RunProbe(agent, {"dpkg-query", "-W", "-f", "${Package} ${Version}\\n"}, timeLimit, {KernelLine()},
                  AnyLineContains(hotfixId));
}

std::optional<bool> IsProcessRunning(AgentContext& agent, const std::string& processName,
                                     std::chrono::milliseconds timeLimit) {
  return RunProbe(agent, {"ps", "-e", "-ww", "-o", "args="}, timeLimit, {}, AnyLineContains(processName));
}

void cmdCheckServiceIsRunnungCmdCall(AgentContext& agent, messaging::CommandMessage& message) {
  AnswerProbe(message, protocol::key::ServiceIsRunning,
              IsServiceRunning(agent, ReadParameter(message, protocol::key::ServiceToCheck)));
}

void cmdHotfixHasBeenInstalledCmdCall(AgentContext& agent, messaging::CommandMessage& message) {
  AnswerProbe(message, protocol::key::HotfixIsInstalled,
              IsHotfixInstalled(agent, ReadParameter(message, protocol::key::HotfixToCheck)));
}

void cmdCheckProcessIsRunningCmdCall(AgentContext& agent, messaging::CommandMessage& message) {
  AnswerProbe(message, protocol::key::ProcessIsRunning,
              IsProcessRunning(agent, ReadParameter(message, protocol::key::ProcessToCheck)));
}

}  // namespace harlune::agent
