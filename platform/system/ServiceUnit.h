#pragma once
// The agent's systemd unit: its text, and installing and removing it.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace harlune::platform {

inline constexpr const char* kServiceName = "HlAgent";
inline constexpr const char* kServiceUnitName = "HlAgent.service";
inline constexpr const char* kServiceDisplayName = "HLAgent";
inline constexpr const char* kServiceDescription = "Harlune Agent Service";
inline constexpr const char* kDefaultUnitFolder = "/etc/systemd/system";

// The unit that runs `program --run` as a notify-type service started with the system.
// Raises when the path cannot be written into a unit (it holds a line break).
std::string AgentUnitText(const std::filesystem::path& program);

// The program path as an ExecStart word: double-quoted when it holds a blank, with the
// characters that systemd would expand (%, $, \, ") escaped.
std::string UnitExecPath(const std::filesystem::path& program);

// $HARLUNE_UNIT_DIR when set, else /etc/systemd/system.
std::filesystem::path UnitFolder();
std::filesystem::path AgentUnitPath();

// Whether this machine runs systemd (its runtime folder exists).
bool SystemdRuns();

// Whether systemctl is to be told about the unit: when systemd runs and the unit folder is the
// system's, or when $HARLUNE_SYSTEMCTL names a stand-in for systemctl (tests), always.
bool SystemdIsTold();
// Runs systemctl ($HARLUNE_SYSTEMCTL when set) with the arguments; raises with the command line
// when it does not succeed within a minute.
void RunSystemctl(const std::vector<std::string>& arguments);
// Whether this process was started by systemd as a service.
bool RunsUnderSystemd();

// Writes the unit for program into UnitFolder() and, when systemd runs and the unit folder is
// the system's, reloads systemd and enables the unit. Progress goes to out. Raises on failure;
// a machine without systemd is no failure (out says what is left to do).
void InstallAgentService(const std::filesystem::path& program, std::ostream& out);
// The program that a unit's ExecStart runs, as UnitExecPath wrote it; nothing when the text has
// no ExecStart line.
std::optional<std::filesystem::path> UnitProgram(const std::string& unitText);

// The ids of the processes other than this one that run program (also a program file that was
// replaced or removed since they started).
std::vector<int> ProcessesRunning(const std::filesystem::path& program);

// Stops the service (as above) and removes the unit once no agent runs the unit's program any
// more, disabling it first. Raises when it is not installed or cannot be removed, and when the
// agent still runs (the message names its processes): the unit then stays.
void UninstallAgentService(std::ostream& out);

}  // namespace harlune::platform
