#pragma once
// Installs or upgrades the agent on this PC from the program bytes the installer carries.

#include <filesystem>
#include <ostream>
#include <string>

namespace harlune::deploy {

inline constexpr const char* kDefaultInstallFolder = "/usr/local/lib/harlune";

// $HARLUNE_INSTALL_DIR when set, else /usr/local/lib/harlune.
std::filesystem::path InstallFolder();

// Installs program as <folder>/HarluneAgent: writes it beside its place under a temporary name,
// writes the service unit, and only then renames it over the old program (so a running agent
// keeps its old file); when systemd runs and the unit goes to the system's folder, the service is
// (re)started. The folders it creates and the install folder get mode 0755 and the program 0755,
// owned by root when run as root, whatever the umask. On any failure everything it wrote is
// removed, the old program and unit are as they were and an old service is started again; then
// it raises with a message.
void InstallAgent(const std::string& program, const std::filesystem::path& folder, std::ostream& out);

}  // namespace harlune::deploy
