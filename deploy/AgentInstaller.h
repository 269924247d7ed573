#pragma once
// Installs or upgrades the agent on this PC from the program bytes the installer carries.

#include <filesystem>
#include <ostream>
#include <string>

namespace harlune::deploy {

inline constexpr const char* kDefaultInstallFolder = "/usr/local/lib/harlune";

// $HARLUNE_INSTALL_DIR when set, else /usr/local/lib/harlune.
std::filesystem::path InstallFolder();

// Replaces <folder>/HarluneAgent with program (written beside it and renamed over it, so a
// running agent keeps its old file), runs `HarluneAgent --install` and, when systemd runs and
// the unit goes to the system's folder, (re)starts the service. Raises with a message on failure.
void InstallAgent(const std::string& program, const std::filesystem::path& folder, std::ostream& out);

}  // namespace harlune::deploy
