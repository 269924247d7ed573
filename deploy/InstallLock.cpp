#include "deploy/InstallLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "deploy/FolderTrust.h"
#include "deploy/InstallFile.h"

namespace harlune::deploy {

namespace {

constexpr std::chrono::milliseconds kLockRetry{100};

// The lock file, never through a link and never one that someone else made or holds a link to.
platform::FileDescriptor OpenLockFile(const std::filesystem::path& file) {
  RefuseUntrustedFolders(file.parent_path());
  platform::FileDescriptor fd(::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
  if (fd.get() < 0) FailOn("open the lock file", file, errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) FailOn("read the lock file", file, errno);
  if (!S_ISREG(info.st_mode) || info.st_nlink != 1 || info.st_uid != ::geteuid()) {
    throw std::runtime_error("Refused: the lock file " + file.string() +
                             " is not a plain file of this user's with one link; remove it and run the installer "
                             "again");
  }
  return fd;
}

}  // namespace

std::filesystem::path InstallLockFile() {
  if (::geteuid() == 0) return kInstallLockFile;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::filesystem::path folder =
      runtime != nullptr && *runtime != '\0' ? std::filesystem::path(runtime) : std::filesystem::path("/run/user/" + std::to_string(::geteuid()));
  return folder / kInstallLockName;
}

TInstallLock::TInstallLock(const std::filesystem::path& file, std::chrono::milliseconds wait, std::ostream& out)
    : Fd(OpenLockFile(file)) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  bool said = false;
  for (;;) {
    if (::flock(Fd.get(), LOCK_EX | LOCK_NB) == 0) return;
    if (errno != EWOULDBLOCK) FailOn("lock", file, errno);
    if (std::chrono::steady_clock::now() >= deadline) {
      throw std::runtime_error("Another run of the installer on this PC did not end within " +
                               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count()) +
                               " s (it holds " + file.string() + "): nothing was changed; run it again later");
    }
    if (!said) out << "Waiting for another run of the installer to end\n" << std::flush;
    said = true;
    std::this_thread::sleep_for(kLockRetry);
  }
}

}  // namespace harlune::deploy
