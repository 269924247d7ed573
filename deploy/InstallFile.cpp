#include "deploy/InstallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "platform/system/FileDescriptor.h"
#include "platform/system/SystemError.h"

namespace harlune::deploy {

namespace {

void Settle(int fd, const std::filesystem::path& path, mode_t mode) {
  if (::geteuid() == 0 && ::fchown(fd, 0, 0) != 0) FailOn("give root", path, errno);
  if (::fchmod(fd, mode) != 0) FailOn("set the mode of", path, errno);
}

void SyncFolderOf(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.parent_path();
  const platform::FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0 || ::fsync(fd.get()) != 0) FailOn("sync", folder, errno);
}

}  // namespace

void FailOn(const std::string& what, const std::filesystem::path& path, int error) {
  throw std::runtime_error("Unable to " + what + " " + path.string() + ": " + platform::SystemErrorText(error));
}

bool IsPresent(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

void WriteSyncedFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  RemoveIfPresent(path);
  platform::FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.get() < 0) FailOn("write", path, errno);
  for (std::size_t written = 0; written < bytes.size();) {
    const ssize_t count = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) FailOn("write", path, count < 0 ? errno : ENOSPC);
    written += static_cast<std::size_t>(count);
  }
  Settle(fd.get(), path, mode);
  if (::fsync(fd.get()) != 0) FailOn("write", path, errno);
  if (::close(fd.release()) != 0) FailOn("write", path, errno);
}

void RenameSynced(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) FailOn("rename into", to, errno);
  SyncFolderOf(to);
}

void RemoveIfPresent(const std::filesystem::path& path) {
  // Looked at first: on a read-only file system even a missing file cannot be unlinked.
  if (!IsPresent(path)) return;
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) FailOn("remove", path, errno);
}

void MakeFolder(const std::filesystem::path& folder, mode_t mode) {
  if (::mkdir(folder.c_str(), 0700) != 0) FailOn("create", folder, errno);
  const platform::FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) FailOn("open", folder, errno);
  Settle(fd.get(), folder, mode);
}

}  // namespace harlune::deploy
