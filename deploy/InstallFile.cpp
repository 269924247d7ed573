/*
 * Provides the installer's file steps, each of which either finishes with its data and folder
 * entry synced or throws a std::runtime_error built by FailOn that names the path and the system
 * error. New files go through CreateNew (removing whatever is there, then an exclusive 0600
 * create), WriteAll, and SettleSyncAndClose, which sets owner and mode before fsync and close.
 * Reads go through OpenPlainFile, which refuses links and anything but a regular file.
 * RenameSynced syncs the target's folder so the rename itself survives a crash.
 */
#include "deploy/InstallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>
#include <string>

#include "platform/system/FileDescriptor.h"
#include "platform/system/SystemError.h"

namespace harlune::deploy {

namespace {

// Read buffer size for CopySyncedFile, 65536 bytes: a 150000-byte source takes reads of 65536,
// 65536 and 18928 bytes.
constexpr std::size_t kCopyChunk = 64 * 1024;

// The mode is set after the owner, so it ends up exactly mode even on Linux, where a change of
// owner clears set-ID bits. As root the owner becomes uid 0 and gid 0. Any other user keeps the
// file's existing ownership.
void Settle(int fd, const std::filesystem::path& path, mode_t mode) {
  if (::geteuid() == 0 && ::fchown(fd, 0, 0) != 0) FailOn("give root", path, errno);
  if (::fchmod(fd, mode) != 0) FailOn("set the mode of", path, errno);
}

// An fsync on the folder itself makes a rename or create in it durable, not just the file's
// contents.
void SyncFolderOf(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.parent_path();
  const platform::FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0 || ::fsync(fd.get()) != 0) FailOn("sync", folder, errno);
}

// A plain file opened for reading, never through a link and never waiting for a writer.
platform::FileDescriptor OpenPlainFile(const std::filesystem::path& path, struct stat& info) {
  // O_NOFOLLOW makes the open fail if the last component is a link. O_NONBLOCK keeps a FIFO from
  // hanging the open while it waits for a writer; the S_ISREG check then rejects the FIFO with
  // EINVAL.
  platform::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) FailOn("read", path, errno);
  if (!S_ISREG(info.st_mode)) FailOn("read", path, EINVAL);
  return fd;
}

// Creates path anew (whatever was there is removed first), open to no one until it is settled.
platform::FileDescriptor CreateNew(const std::filesystem::path& path) {
  RemoveIfPresent(path);
  // O_EXCL together with O_NOFOLLOW fails if anything, including a link, appeared at path after
  // the removal. Mode 0600 keeps the file private until Settle gives it its final mode.
  platform::FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.get() < 0) FailOn("write", path, errno);
  return fd;
}

// Loops because write may take only part of the buffer. EINTR is retried. A write that returns 0
// sets no errno, so it is reported as ENOSPC.
void WriteAll(int fd, const std::filesystem::path& path, std::string_view bytes) {
  for (std::size_t written = 0; written < bytes.size();) {
    const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) FailOn("write", path, count < 0 ? errno : ENOSPC);
    written += static_cast<std::size_t>(count);
  }
}

// Settle and fsync run before close, so owner, mode and bytes are on disk before a caller renames
// the file into place. close's result is checked because a deferred write error can surface there.
// release hands the descriptor over so it is closed only once.
void SettleSyncAndClose(platform::FileDescriptor& fd, const std::filesystem::path& path, mode_t mode) {
  Settle(fd.get(), path, mode);
  if (::fsync(fd.get()) != 0) FailOn("write", path, errno);
  if (::close(fd.release()) != 0) FailOn("write", path, errno);
}

}  // namespace

// Builds a message such as "Unable to write /opt/x: <system text>"; error is an errno value passed
// in explicitly.
void FailOn(const std::string& what, const std::filesystem::path& path, int error) {
  throw std::runtime_error("Unable to " + what + " " + path.string() + ": " + platform::SystemErrorText(error));
}

bool IsPresent(const std::filesystem::path& path) {
  struct stat info {};
  // lstat does not follow links, so a dangling link counts as present.
  return ::lstat(path.c_str(), &info) == 0;
}

bool IsSettled(const struct stat& info, mode_t mode) {
  // As root, both uid and gid must be 0; otherwise only the uid must equal the effective user. The
  // 07777 mask drops the file-type bits, so st_mode 0100755 compares as 0755.
  const bool owner = ::geteuid() == 0 ? info.st_uid == 0 && info.st_gid == 0 : info.st_uid == ::geteuid();
  return owner && (info.st_mode & 07777) == mode;
}

void WriteSyncedFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  platform::FileDescriptor fd = CreateNew(path);
  WriteAll(fd.get(), path, bytes);
  SettleSyncAndClose(fd, path, mode);
}

void CopySyncedFile(const std::filesystem::path& from, const std::filesystem::path& to, mode_t mode) {
  struct stat info {};
  const platform::FileDescriptor in = OpenPlainFile(from, info);
  platform::FileDescriptor out = CreateNew(to);
  std::array<char, kCopyChunk> chunk{};
  // Copies at most the size seen at open: bytes appended later are not read, and a file that
  // shrank ends the loop at end of file.
  for (auto left = static_cast<std::size_t>(info.st_size); left > 0;) {
    const ssize_t count = ::read(in.get(), chunk.data(), std::min(left, chunk.size()));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) FailOn("read", from, errno);
    if (count == 0) break;  // it became shorter meanwhile
    WriteAll(out.get(), to, std::string_view(chunk.data(), static_cast<std::size_t>(count)));
    left -= static_cast<std::size_t>(count);
  }
  SettleSyncAndClose(out, to, mode);
}

std::optional<std::string> ReadAtMost(const std::filesystem::path& path, std::size_t limit) {
  struct stat info {};
  const platform::FileDescriptor fd = OpenPlainFile(path, info);
  // One byte more than limit is read, so a longer file is detected without reading all of it. With
  // limit 256, a 257-byte file gives nullopt and a 256-byte file is returned whole.
  std::string bytes(limit + 1, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t count = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) FailOn("read", path, errno);
    if (count == 0) break;
    got += static_cast<std::size_t>(count);
  }
  if (got > limit) return std::nullopt;
  bytes.resize(got);
  return bytes;
}

void RenameSynced(const std::filesystem::path& from, const std::filesystem::path& to) {
  // rename replaces to atomically; syncing to's folder makes the new entry durable.
  if (::rename(from.c_str(), to.c_str()) != 0) FailOn("rename into", to, errno);
  SyncFolderOf(to);
}

void RemoveIfPresent(const std::filesystem::path& path) {
  // Looked at first: on a read-only file system even a missing file cannot be unlinked.
  if (!IsPresent(path)) return;
  // ENOENT is tolerated because the file may vanish between the check and the unlink.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) FailOn("remove", path, errno);
}

void MakeFolder(const std::filesystem::path& folder, mode_t mode) {
  // Made with the mode itself (the umask can only narrow it): a run cut off before the folder is
  // settled leaves it as the installer's umask makes it, not closed to all but its owner.
  if (::mkdir(folder.c_str(), mode) != 0) FailOn("create", folder, errno);
  // Reopened with O_NOFOLLOW so that Settle acts on the folder itself and not on a link put at
  // that name.
  const platform::FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) FailOn("open", folder, errno);
  Settle(fd.get(), folder, mode);
}

void SettleFolder(const std::filesystem::path& folder, mode_t mode) {
  const platform::FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat info {};
  if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) FailOn("open", folder, errno);
  // A folder already settled is left untouched, so no fchown or fchmod is issued for it.
  if (!IsSettled(info, mode)) Settle(fd.get(), folder, mode);
}

}  // namespace harlune::deploy
