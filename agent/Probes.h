#pragma once
// Commands 14, 15 and 16: questions answered by running a system tool and searching its output.
// Each probe runs its tool (looked up on PATH, never through a shell) with its output going to a
// temporary file in the agent folder, reads that file, removes it and answers. A probe that fails
// (tool missing, killed at its time limit, ended with an error, output unreadable) logs why and
// has no answer.

#include <chrono>
#include <optional>
#include <string>

#include "agent/AgentContext.h"

namespace harlune::agent {

inline constexpr std::chrono::milliseconds kServiceToolLimit{30000};
inline constexpr std::chrono::milliseconds kPackageToolLimit{60000};
inline constexpr std::chrono::milliseconds kProcessToolLimit{30000};

// The unit of that one name (its Id or one of its names is the name, or the name + ".service")
// is active and its sub-state is running ("systemctl show" for that unit; a pattern or another
// unit's lines never count).
std::optional<bool> IsServiceRunning(AgentContext& agent, const std::string& serviceName,
                                     std::chrono::milliseconds timeLimit = kServiceToolLimit);

// The id occurs (case-sensitive) in a line of the installed packages (see InstalledPackageLines:
// name and version, and name with architecture and version) or in the kernel line; an empty id
// matches nothing.
std::optional<bool> IsHotfixInstalled(AgentContext& agent, const std::string& hotfixId,
                                      std::chrono::milliseconds timeLimit = kPackageToolLimit);

// The name occurs (case-sensitive) in the executable's file name of a running process (the whole
// file name, never the process's arguments); an empty name matches nothing.
std::optional<bool> IsProcessRunning(AgentContext& agent, const std::string& processName,
                                     std::chrono::milliseconds timeLimit = kProcessToolLimit);

}  // namespace harlune::agent
