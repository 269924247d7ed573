#pragma once
// Installs or upgrades the agent on this PC from the program bytes the installer carries.

#include <filesystem>
#include <ostream>
#include <string>

namespace harlune::deploy {

inline constexpr const char* kDefaultInstallFolder = "/usr/local/lib/harlune";

// $HARLUNE_INSTALL_DIR when set, else /usr/local/lib/harlune.
std::filesystem::path InstallFolder();

// Raises with a message when an installation into folder (and the unit folder) would be refused
// or could not write: a folder or link on the way that others could change, something else than a
// plain file at the name of the program or the unit, or no right to write there. Writes nothing
// and settles no mode.
void CheckInstallation(const std::filesystem::path& folder);

// Installs program as <folder>/HarluneAgent together with the service unit; when systemd is told
// (platform::SystemdIsTold) it reloads systemd, enables the unit and (re)starts the service.
// Every folder and link on the way to the program and the unit must be root's and closed to others
// (deploy/FolderTrust.h), and what is at their names plain files, else nothing is written. The
// folders it creates and the install folder get mode 0755, the program 0755 and the unit 0644,
// owned by root when run as root, whatever the umask; an old program or unit in place that is not
// so (another owner or mode, more than one link) is replaced, never written through.
// One run at a time on this PC (deploy/InstallLock.h): a run waits for another one under way, or
// raises having changed nothing when that one does not end in time.
// Program and unit change together (deploy/InstallJournal.h): a run that is cut off at any moment
// is finished or undone by the next run, which also removes what it left behind. On a failure
// everything the run changed is taken back (a unit it enabled is disabled again, an old service
// started again; an old file that was not so returns as root's own copy of its bytes) and it
// raises with a message whose further lines say how the agent was left.
void InstallAgent(const std::string& program, const std::filesystem::path& folder, std::ostream& out);

}  // namespace harlune::deploy
