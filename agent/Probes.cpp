#include "agent/Probes.h"

#include <sys/utsname.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <string_view>
#include <vector>

#include "agent/CheckDocument.h"
#include "agent/CheckHandlers.h"
#include "agent/InstalledPackages.h"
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

// Runs the tool into a fresh temporary file and matches the file's lines.
std::optional<bool> RunProbe(AgentContext& agent, const std::vector<std::string>& argv,
                             std::chrono::milliseconds timeLimit, const LineMatcher& matches) {
  try {
    const ProbeOutputFile output(agent.AgentFolder());
    RunTool(argv, output, timeLimit);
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

// "ps -o exe" prints each process's executable path, " (deleted)" after one that was removed
// while running, and "-" where there is none to read (kernel threads). The name is the path's
// last part, whole; the process's arguments are never listed.
Lines ExecutableNames(const Lines& executablePaths) {
  static constexpr std::string_view kDeleted = " (deleted)";
  Lines names;
  for (std::string_view path : executablePaths) {
    if (path.ends_with(kDeleted)) path.remove_suffix(kDeleted.size());
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) continue;
    names.emplace_back(path.substr(slash + 1));
  }
  return names;
}

bool IsAllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Whether the unit's names (its Id and the names it is also known by) hold the asked-for name.
bool NamesTheUnit(std::string_view id, std::string_view names, const std::string& name) {
  if (name.empty()) return false;
  const std::string withSuffix = name + ".service";
  const auto isIt = [&](std::string_view candidate) { return candidate == name || candidate == withSuffix; };
  if (isIt(id)) return true;
  for (std::size_t start = 0; start < names.size();) {
    const std::size_t end = std::min(names.find(' ', start), names.size());
    if (isIt(names.substr(start, end - start))) return true;
    start = end + 1;
  }
  return false;
}

// "systemctl show" prints one block of properties per unit (several for a pattern), blocks
// parted by an empty line. Only the block of the unit of that name counts, and it is running
// when it is active with the sub-state running.
LineMatcher ShowsRunningUnit(const std::string& name) {
  return [name](const Lines& lines) {
    std::string id, names;
    bool active = false, running = false;
    const auto blockAnswers = [&] { return active && running && NamesTheUnit(id, names, name); };
    for (const std::string_view line : lines) {
      if (line.empty()) {
        if (blockAnswers()) return true;
        id.clear();
        names.clear();
        active = running = false;
      } else if (line.starts_with("Id=")) {
        id = line.substr(3);
      } else if (line.starts_with("Names=")) {
        names = line.substr(6);
      } else if (line == "ActiveState=active") {
        active = true;
      } else if (line == "SubState=running") {
        running = true;
      }
    }
    return blockAnswers();
  };
}

void AnswerProbe(messaging::CommandMessage& message, std::string_view key, const std::optional<bool>& answer) {
  if (answer) WriteResult(message, key, YesNo(*answer));
}

}  // namespace

std::optional<bool> IsServiceRunning(AgentContext& agent, const std::string& serviceName,
                                     std::chrono::milliseconds timeLimit) {
  // An all-digit argument would name a job; with its suffix it names the unit.
  const std::string unit = IsAllDigits(serviceName) ? serviceName + ".service" : serviceName;
  return RunProbe(agent, {"systemctl", "show", "--property=Id,Names,ActiveState,SubState", "--", unit}, timeLimit,
                  ShowsRunningUnit(serviceName));
}

std::optional<bool> IsHotfixInstalled(AgentContext& agent, const std::string& hotfixId,
                                      std::chrono::milliseconds timeLimit) {
  return RunProbe(agent, {"dpkg-query", "-W", "-f", kPackageQueryFormat}, timeLimit,
                  [matches = AnyLineContains(hotfixId)](const Lines& queryLines) {
                    Lines listed = InstalledPackageLines(queryLines);
                    listed.push_back(KernelLine());
                    return matches(listed);
                  });
}

std::optional<bool> IsProcessRunning(AgentContext& agent, const std::string& processName,
                                     std::chrono::milliseconds timeLimit) {
  return RunProbe(agent, {"ps", "-e", "-ww", "-o", "exe="}, timeLimit,
                  [matches = AnyLineContains(processName)](const Lines& paths) { return matches(ExecutableNames(paths)); });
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
