#pragma once
// Runs of the installer on one PC never overlap: a run holds an exclusive lock on a file of
// root's, in a folder that only root can change, from before it looks at anything of the
// installation until it ends. The kernel lets go of the lock when a run dies, however it dies.

#include <chrono>
#include <filesystem>
#include <ostream>


namespace harlune::deploy {

// In root's runtime folder: writable by root alone, and emptied at every start of the PC.
inline constexpr const char* kInstallLockFile = "/run/HarluneAgentSetup.lock";
inline constexpr const char* kInstallLockName = "HarluneAgentSetup.lock";

// The lock of an installation into folder and unitFolder: kInstallLockFile for the system's
// folders; for other folders (a test's) a file of its own beside it, named after them, so that
// installations into different folders do not wait for each other. For another user than root
// (who can only install into folders of their own) the same name in their runtime folder
// ($XDG_RUNTIME_DIR, else /run/user/<uid>).
std::filesystem::path InstallLockFile(const std::filesystem::path& folder, const std::filesystem::path& unitFolder);
// Longer than a run takes, with every systemctl call of a run at its own time limit.
inline constexpr std::chrono::minutes kInstallLockWait{5};

class TInstallLock {
 public:
  // Takes the lock on file, waiting up to wait while another run holds it (out says that it
  // waits). Raises with a message, having changed nothing, when the other run does not end in
  // time, or when the file or its folder is not as only root can leave it: the folder must be
  // one that only root can change (deploy/FolderTrust.h), the file a plain file of root's with
  // one link. The lock is held until this object is gone; the file is removed then, so none is
  // left behind (a run that waited for it opens the file anew).
  TInstallLock(const std::filesystem::path& file, std::chrono::milliseconds wait, std::ostream& out);
  ~TInstallLock();
  TInstallLock(const TInstallLock&) = delete;
  TInstallLock& operator=(const TInstallLock&) = delete;

 private:
  std::filesystem::path File;
  int Fd = -1;
};

}  // namespace harlune::deploy
