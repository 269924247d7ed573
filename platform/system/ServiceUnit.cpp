#include "platform/system/ServiceUnit.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/system/AtomicFile.h"
#include "platform/system/ProcessRunner.h"

namespace harlune::platform {

namespace {

constexpr mode_t kUnitFileMode = 0644;
constexpr std::chrono::seconds kSystemctlTimeLimit{60};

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
  const ProcessResult result = RunProcess(argv, "/dev/null", kSystemctlTimeLimit);
  if (!result.started) throw std::runtime_error("Unable to run " + commandLine);
  if (result.timedOut) throw std::runtime_error(commandLine + " did not finish in time");
  if (result.exitCode != 0) {
    throw std::runtime_error(commandLine + " failed with exit code " + std::to_string(result.exitCode));
  }
}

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
  if (path.find_first_of("\r\n") != std::string::npos) {
    throw std::runtime_error("The program path " + path + " cannot be written into a service unit");
  }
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
  if (path.find_first_of(" \t") != std::string::npos) word = '"' + word + '"';
  return word;
}

std::string AgentUnitText(const std::filesystem::path& program) {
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
  WriteFileAtomically(unit, AgentUnitText(program), kUnitFileMode);
  out << "Service " << kServiceName << " installed as " << unit.string() << "\n";
  if (!ShouldTellSystemd(out, "run \"systemctl daemon-reload\" and \"systemctl enable HlAgent.service\"")) return;
  RunSystemctl({"daemon-reload"});
  RunSystemctl({"enable", kServiceUnitName});
  out << "Service " << kServiceName << " enabled: it starts with the system.\n";
}

void UninstallAgentService(std::ostream& out) {
  const std::filesystem::path unit = AgentUnitPath();
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(unit, error))) {
    throw std::runtime_error("Service " + std::string(kServiceName) + " is not installed: " + unit.string() +
                             " does not exist");
  }
  const bool tellSystemd = ShouldTellSystemd(out, "run \"systemctl daemon-reload\"");
  if (tellSystemd) RunSystemctl({"disable", kServiceUnitName});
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

bool RunsUnderSystemd() { return IsSet("INVOCATION_ID") || IsSet("NOTIFY_SOCKET"); }

}  // namespace harlune::platform
