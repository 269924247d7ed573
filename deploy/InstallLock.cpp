#include "deploy/InstallLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "deploy/AgentInstaller.h"
#include "deploy/FolderTrust.h"
#include "deploy/InstallFile.h"
#include "platform/system/FileDescriptor.h"
#include "platform/system/ServiceUnit.h"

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

// FNV-1a: the same name for the same folders in every build.
std::string FolderHash(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const unsigned char c : text) hash = (hash ^ c) * 1099511628211ULL;
  const char* digits = "0123456789abcdef";
  std::string hex;
  for (int shift = 60; shift >= 0; shift -= 4) hex += digits[(hash >> shift) & 0xF];
  return hex;
}

// Whether the lock taken on fd is on the file that file names now: a run that held it may have
// removed it meanwhile.
bool StillNamed(int fd, const std::filesystem::path& file) {
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && ::lstat(file.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

}  // namespace

std::filesystem::path InstallLockFile(const std::filesystem::path& folder, const std::filesystem::path& unitFolder) {
  const bool systemFolders = folder == kDefaultInstallFolder && unitFolder == platform::kDefaultUnitFolder;
  const std::filesystem::path name =
      systemFolders ? std::string(kInstallLockName)
                    : "HarluneAgentSetup-" + FolderHash(folder.string() + "\n" + unitFolder.string()) + ".lock";
  if (::geteuid() == 0) return std::filesystem::path(kInstallLockFile).parent_path() / name;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::filesystem::path runtimeFolder = runtime != nullptr && *runtime != '\0'
                                                  ? std::filesystem::path(runtime)
                                                  : std::filesystem::path("/run/user/" + std::to_string(::geteuid()));
  return runtimeFolder / name;
}

TInstallLock::TInstallLock(const std::filesystem::path& file, std::chrono::milliseconds wait, std::ostream& out)
    : File(file) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  bool said = false;
  for (;;) {
    if (Fd < 0) Fd = OpenLockFile(file).release();
    if (::flock(Fd, LOCK_EX | LOCK_NB) == 0) {
      if (StillNamed(Fd, file)) return;
      ::close(Fd);  // the run before removed it when it ended: again on the file of that name now
      Fd = -1;
      continue;
    }
    if (errno != EWOULDBLOCK) {
      const int error = errno;
      ::close(Fd);
      FailOn("lock", file, error);
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(Fd);
      throw std::runtime_error("Another run of the installer on this PC did not end within " +
                               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count()) +
                               " s (it holds " + file.string() + "): nothing was changed; run it again later");
    }
    if (!said) out << "Waiting for another run of the installer to end\n" << std::flush;
    said = true;
    std::this_thread::sleep_for(kLockRetry);
  }
}

TInstallLock::~TInstallLock() {
  ::unlink(File.c_str());  // still held: a run that opened it meanwhile sees that it is gone
  ::close(Fd);
}

}  // namespace harlune::deploy
