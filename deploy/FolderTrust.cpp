#include "deploy/FolderTrust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/system/SystemError.h"

namespace harlune::deploy {

namespace {

// More links on one path than the kernel itself follows (its limit is 40) end the walk.
constexpr int kMaxLinksOnTheWay = 40;

// The folder itself when it exists, else the nearest folder above it that does.
std::filesystem::path DeepestExisting(const std::filesystem::path& folder) {
  std::filesystem::path path = std::filesystem::absolute(folder).lexically_normal();
  std::error_code error;
  while (!std::filesystem::exists(path, error) && path != path.parent_path()) path = path.parent_path();
  return path;
}

[[noreturn]] void FailToRead(const std::filesystem::path& path) {
  throw std::runtime_error("Unable to read " + path.string() + ": " + platform::SystemErrorText(errno));
}

bool IsOursOrRoots(const struct stat& info) { return info.st_uid == 0 || info.st_uid == ::geteuid(); }

void RefuseOwner(const char* kind, const std::filesystem::path& path, const struct stat& info) {
  if (IsOursOrRoots(info)) return;
  throw std::runtime_error(std::string("Refused: the ") + kind + " " + path.string() + " belongs to user " +
                           std::to_string(info.st_uid) +
                           ", not to root; that user could replace the agent that runs as root");
}

void RefuseFolder(const std::filesystem::path& path, const struct stat& info, bool holdsOurFiles) {
  if (!S_ISDIR(info.st_mode)) {
    throw std::runtime_error("Unable to install into " + path.string() + ": it is not a folder");
  }
  RefuseOwner("folder", path, info);
  const bool othersWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  const bool sharedLikeTmp = (info.st_mode & S_ISVTX) != 0 && info.st_uid == 0;
  if (othersWrite && (holdsOurFiles || !sharedLikeTmp)) {
    throw std::runtime_error("Refused: the folder " + path.string() +
                             " may be written by its group or by other users; they could replace the agent that "
                             "runs as root");
  }
}

// The parts of path after its root, the first one last, to be taken from the back.
void PushParts(const std::filesystem::path& path, std::vector<std::filesystem::path>& parts) {
  std::vector<std::filesystem::path> inOrder;
  for (const auto& part : path.relative_path()) inOrder.push_back(part);
  parts.insert(parts.end(), inOrder.rbegin(), inOrder.rend());
}

}  // namespace

// Walks the path as the kernel resolves it, one name at a time from the root: each folder is
// checked before anything in it is looked at, so a link is only followed out of a folder that no
// one else can change, and the walk goes on through the link's target from its start.
void RefuseUntrustedFolders(const std::filesystem::path& folder) {
  const std::filesystem::path wanted = std::filesystem::absolute(folder).lexically_normal();
  std::filesystem::path current = wanted.root_path();
  struct stat info {};
  if (::lstat(current.c_str(), &info) != 0) FailToRead(current);
  RefuseFolder(current, info, false);
  std::vector<std::filesystem::path> todo;
  PushParts(wanted, todo);
  int links = 0;
  while (!todo.empty()) {
    const std::filesystem::path part = todo.back();
    todo.pop_back();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      current = current.parent_path();
      continue;
    }
    const std::filesystem::path next = current / part;
    if (::lstat(next.c_str(), &info) != 0) {
      if (errno == ENOENT) return;  // the rest is created by the installer, as root's
      FailToRead(next);
    }
    if (S_ISLNK(info.st_mode)) {
      RefuseOwner("link", next, info);
      if (++links > kMaxLinksOnTheWay) {
        throw std::runtime_error("Unable to install into " + wanted.string() + ": too many symbolic links on the way");
      }
      std::error_code error;
      const std::filesystem::path target = std::filesystem::read_symlink(next, error);
      if (error) throw std::runtime_error("Unable to read " + next.string() + ": " + error.message());
      if (target.is_absolute()) current = target.root_path();
      PushParts(target, todo);
      continue;
    }
    RefuseFolder(next, info, false);
    current = next;
  }
  // The folder that is to hold the program, reached at last: open to none but root, sticky or not.
  if (::lstat(current.c_str(), &info) != 0) FailToRead(current);
  RefuseFolder(current, info, true);
}

void RefuseNonPlainFile(const std::filesystem::path& file) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return;
    FailToRead(file);
  }
  if (!S_ISREG(info.st_mode)) {
    throw std::runtime_error("Refused: " + file.string() +
                             " is not a plain file; the installer replaces plain files only, so remove it once it "
                             "is checked by hand");
  }
}

void RefuseUnwritableFolder(const std::filesystem::path& folder) {
  const std::filesystem::path existing = DeepestExisting(folder);
  if (::access(existing.c_str(), W_OK) != 0) {
    throw std::runtime_error("Unable to write in " + existing.string() + ": " + platform::SystemErrorText(errno));
  }
}

}  // namespace harlune::deploy
