/*
 * Builds the agent's systemd unit text and installs or removes the unit, calling systemctl only
 * when SystemdIsTold allows it. Install writes AgentUnitText into UnitFolder(), then runs
 * daemon-reload and enable. Uninstall reads the program back from the unit's ExecStart through
 * UnitProgram and stops the service. It then waits until no process found through /proc runs that
 * program, and only then disables and removes the unit. The variables HARLUNE_UNIT_DIR and
 * HARLUNE_SYSTEMCTL are read on each call, and UnitExecPath and UnitProgram must stay inverse so
 * the program read back is the one written.
 */
#include "platform/system/ServiceUnit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/system/AtomicFile.h"
#include "platform/system/ProcessRunner.h"

namespace harlune::platform {

namespace {

constexpr mode_t kUnitFileMode = 0644;
constexpr std::chrono::seconds kSystemctlTimeLimit{60};
// How long the agent may take to end after systemd was told to stop it.
constexpr std::chrono::seconds kAgentEndLimit{5};
// With kAgentEndLimit this gives about fifty scans of /proc before giving up.
constexpr std::chrono::milliseconds kAgentEndPoll{100};
// A unit longer than this is none that --install wrote: it is read only this far.
constexpr std::streamsize kMaxUnitText = 64 * 1024;

// An empty value counts as unset, so HARLUNE_UNIT_DIR= keeps the default folder.
bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

bool UnitFolderIsOverridden() { return IsSet("HARLUNE_UNIT_DIR"); }

}  // namespace

void RunSystemctl(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{IsSet("HARLUNE_SYSTEMCTL") ? std::getenv("HARLUNE_SYSTEMCTL") : "systemctl"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::string commandLine;
  for (const auto& word : argv) commandLine += (commandLine.empty() ? "" : " ") + word;
  // systemctl's output is discarded; a tool killed by a signal reaches the message as exit code
  // -1.
  const ProcessResult result = RunProcess(argv, "/dev/null", kSystemctlTimeLimit);
  if (!result.started) throw std::runtime_error("Unable to run " + commandLine);
  if (result.timedOut) throw std::runtime_error(commandLine + " did not finish in time");
  if (result.exitCode != 0) {
    throw std::runtime_error(commandLine + " failed with exit code " + std::to_string(result.exitCode));
  }
}

// HARLUNE_SYSTEMCTL wins even over an overridden unit folder; otherwise systemd is told only about
// the default folder, and only when it runs.
bool SystemdIsTold() { return IsSet("HARLUNE_SYSTEMCTL") || (!UnitFolderIsOverridden() && SystemdRuns()); }

namespace {

// Whether systemctl should be told about the unit; says why not when it should not.
bool ShouldTellSystemd(std::ostream& out, const char* leftToDo) {
  if (SystemdIsTold()) return true;
  if (UnitFolderIsOverridden()) {
    out << "The unit folder is set by HARLUNE_UNIT_DIR: systemd is not told about it.\n";
    return false;
  }
  out << "systemd is not running here: " << leftToDo << " once it runs.\n";
  return false;
}

}  // namespace

std::string UnitExecPath(const std::filesystem::path& program) {
  const std::string path = program.string();
  // A line break would end the ExecStart line and begin a new unit line, so such a path is refused
  // instead of escaped.
  if (path.find_first_of("\r\n") != std::string::npos) {
    throw std::runtime_error("The program path " + path + " cannot be written into a service unit");
  }
  // Example: /opt/a%b$c becomes /opt/a%%b$$c, which systemd reads back as the literal path.
  std::string word;
  for (const char c : path) {
    switch (c) {
      case '%': word += "%%"; break;
      case '$': word += "$$"; break;
      case '\\': word += "\\\\"; break;
      case '"': word += "\\\""; break;
      default: word += c;
    }
  }
  // Only a blank or tab brings quotes: /opt/my app gives "/opt/my app", one word, with inner
  // quotes and backslashes already escaped above.
  if (path.find_first_of(" \t") != std::string::npos) word = '"' + word + '"';
  return word;
}

std::string AgentUnitText(const std::filesystem::path& program) {
  // Type=notify makes systemd count the service as started only once the agent reports readiness;
  // Restart=no leaves it down after it ends.
  return std::string("# Display name: ") + kServiceDisplayName + "\n"
         "[Unit]\n"
         "Description=" + kServiceDescription + "\n"
         "X-DisplayName=" + kServiceDisplayName + "\n"
         "\n"
         "[Service]\n"
         "Type=notify\n"
         "ExecStart=" + UnitExecPath(program) + " --run\n"
         "StateDirectory=HarluneAgent\n"
         "StateDirectoryMode=0750\n"
         "Restart=no\n"
         "LimitNOFILE=8192\n"
         "\n"
         "[Install]\n"
         "WantedBy=multi-user.target\n";
}

std::filesystem::path UnitFolder() {
  return UnitFolderIsOverridden() ? std::filesystem::path(std::getenv("HARLUNE_UNIT_DIR"))
                                  : std::filesystem::path(kDefaultUnitFolder);
}

std::filesystem::path AgentUnitPath() { return UnitFolder() / kServiceUnitName; }

void InstallAgentService(const std::filesystem::path& program, std::ostream& out) {
  const std::filesystem::path unit = AgentUnitPath();
  // The unit is written before systemctl runs, so daemon-reload sees the new text; when systemd is
  // not told, the file stays written and only the hint is printed.
  WriteFileAtomically(unit, AgentUnitText(program), kUnitFileMode);
  out << "Service " << kServiceName << " installed as " << unit.string() << "\n";
  if (!ShouldTellSystemd(out, "run \"systemctl daemon-reload\" and \"systemctl enable HlAgent.service\"")) return;
  RunSystemctl({"daemon-reload"});
  RunSystemctl({"enable", kServiceUnitName});
  out << "Service " << kServiceName << " enabled: it starts with the system.\n";
}

std::optional<std::filesystem::path> UnitProgram(const std::string& unitText) {
  std::istringstream lines(unitText);
  const std::string key = "ExecStart=";
  for (std::string line; std::getline(lines, line);) {
    // rfind at position 0 tests that the line begins with ExecStart=; only the first such line is
    // read.
    if (line.rfind(key, 0) != 0) continue;
    std::string program;
    const bool quoted = line.size() > key.size() && line[key.size()] == '"';
    for (std::size_t i = key.size() + (quoted ? 1 : 0); i < line.size(); ++i) {
      const char c = line[i];
      // Quoted, the word ends at the closing quote; unquoted, at the first blank or tab, which
      // drops the --run after it.
      if (quoted ? c == '"' : c == ' ' || c == '\t') break;
      const bool doubled = (c == '%' || c == '$') && i + 1 < line.size() && line[i + 1] == c;
      // A doubled % or $ and any backslash pair keep only their second character:
      // ExecStart="/opt/my app/a%%b" --run gives /opt/my app/a%b.
      if (doubled || (c == '\\' && i + 1 < line.size())) ++i;
      program += line[i];
    }
    return std::filesystem::path(program);
  }
  return std::nullopt;
}

std::vector<int> ProcessesRunning(const std::filesystem::path& program) {
  std::error_code error;
  // On failure weakly_canonical returns an empty path, and then only the path as given is
  // compared.
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(program, error);
  const std::string deleted = " (deleted)";
  std::vector<int> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
      continue;
    }
    const int pid = std::stoi(name);
    if (pid == ::getpid()) continue;
    std::error_code unreadable;  // another user's process, or one that has just ended
    std::string exe = std::filesystem::read_symlink(entry.path() / "exe", unreadable).string();
    if (unreadable) continue;
    // Linux appends " (deleted)" to the exe link of a process whose file was removed or replaced;
    // cutting it lets such a process still match.
    if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0) {
      exe.resize(exe.size() - deleted.size());
    }
    // Both forms are compared because the exe link names the resolved file while the unit may hold
    // a path through a symlink.
    if (exe == program.string() || (!resolved.empty() && exe == resolved.string())) found.push_back(pid);
  }
  return found;
}

namespace {

std::string UnitText(const std::filesystem::path& unit) {
  std::ifstream in(unit, std::ios::binary);
  // A missing or unreadable file reads as empty text, so UnitProgram finds no ExecStart and no
  // process check is made.
  std::string text(static_cast<std::size_t>(kMaxUnitText), '\0');
  in.read(text.data(), kMaxUnitText);
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// The agent's processes once they had up to limit to end.
std::vector<int> AgentProcessesAfter(const std::filesystem::path& program, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::vector<int> running = ProcessesRunning(program);
    // The deadline is tested only after a scan, so a limit of zero still scans once and returns
    // what runs.
    if (running.empty() || std::chrono::steady_clock::now() >= deadline) return running;
    std::this_thread::sleep_for(kAgentEndPoll);
  }
}

std::string ProcessList(const std::vector<int>& pids) {
  std::string text;
  for (const int pid : pids) text += (text.empty() ? "" : ", ") + std::to_string(pid);
  return text;
}

}  // namespace

void UninstallAgentService(std::ostream& out) {
  const std::filesystem::path unit = AgentUnitPath();
  std::error_code error;
  // symlink_status does not follow links, so a symlink at the unit path counts as not installed.
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(unit, error))) {
    throw std::runtime_error("Service " + std::string(kServiceName) + " is not installed: " + unit.string() +
                             " does not exist");
  }
  const bool tellSystemd = ShouldTellSystemd(out, "run \"systemctl daemon-reload\"");
  // The unit goes only once its agent has ended: removed under a running agent, it would leave an
  // agent that listens and that no service stops.
  if (tellSystemd) RunSystemctl({"stop", kServiceUnitName});
  // Without an ExecStart line in the first 64 KiB, the wait is skipped and the unit is removed.
  if (const auto program = UnitProgram(UnitText(unit))) {
    const auto running = AgentProcessesAfter(*program, tellSystemd ? kAgentEndLimit : std::chrono::seconds(0));
    if (!running.empty()) {
      throw std::runtime_error("The Harlune Agent " + program->string() + " is still running (process " +
                               ProcessList(running) + (tellSystemd ? ", after systemctl stop" : ", and systemd cannot stop it here") +
                               "): service " + kServiceName + " was not removed; end the agent and run --uninstall again");
    }
    if (tellSystemd) out << "Service " << kServiceName << " stopped.\n";
  }
  // Disabling comes after the agent has ended and before the file goes, while systemctl can still
  // read the unit.
  if (tellSystemd) RunSystemctl({"disable", kServiceUnitName});
  // A file already gone makes remove return false with no error, which is not treated as a
  // failure.
  if (!std::filesystem::remove(unit, error) && error) {
    throw std::runtime_error("Unable to remove " + unit.string() + " " + error.message());
  }
  if (tellSystemd) RunSystemctl({"daemon-reload"});
  out << "Service " << kServiceName << " removed.\n";
}

bool SystemdRuns() {
  struct stat info {};
  return ::lstat("/run/systemd/system", &info) == 0 && S_ISDIR(info.st_mode);
}

// systemd sets INVOCATION_ID for each unit it starts and NOTIFY_SOCKET for notify-type services;
// an empty value counts as absent.
bool RunsUnderSystemd() { return IsSet("INVOCATION_ID") || IsSet("NOTIFY_SOCKET"); }

}  // namespace harlune::platform
