#pragma once
// The agent's own folder: its settings file, its log file and the probes' temporary files.

#include <filesystem>
#include <string>

namespace harlune::platform {

inline constexpr const char* kDefaultAgentFolder = "/var/lib/HarluneAgent/";
inline constexpr mode_t kAgentFolderMode = 0750;

// The folder named by a STATE_DIRECTORY value (the first of several ':'-separated paths) or the
// default folder when the value is absent or empty; always ending with "/".
std::filesystem::path AgentFolderFor(const char* stateDirectory);

// The agent folder for this process ($STATE_DIRECTORY, as systemd sets it), created with mode
// 0750 when missing. Raises "Unable to create directory " + folder + " " + the system's message.
std::filesystem::path AgentFolder();

}  // namespace harlune::platform
