#include "agent/FolderSize.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "agent/CheckDocument.h"
#include "agent/CheckHandlers.h"
#include "agent/MountTable.h"

namespace harlune::agent {

namespace {

// Levels of the walk that keep their directory open; above them a level is opened again through
// ".." when the walk comes back to it.
constexpr std::size_t kOpenLevels = 16;

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

struct FileIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FileIdentity&) const = default;
};

struct FileIdentityHash {
  std::size_t operator()(const FileIdentity& id) const noexcept {
    return std::hash<uint64_t>{}(static_cast<uint64_t>(id.inode) * 0x9E3779B97F4A7C15ULL ^ static_cast<uint64_t>(id.device));
  }
};

using IdentitySet = std::unordered_set<FileIdentity, FileIdentityHash>;

FileIdentity IdentityOf(const struct stat& status) { return {status.st_dev, status.st_ino}; }

// Failures that leave a part out without failing the walk: its permissions, or it vanished.
bool LeftOutQuietly(int error) { return error == EACCES || error == EPERM || error == ENOENT; }

std::string RealPathOf(int fd) {
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::string target(4096, '\0');
  const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return {};
  target.resize(static_cast<std::size_t>(length));
  return target;
}

// The directories of the tree's file system that a bind mount inside the tree can show a second
// time: the roots of the mounts below it (and the tree itself). Only these are remembered once
// walked, so memory is bounded by the mount table, not by the tree.
IdentitySet DirectoriesMountedInside(int rootFd, const struct stat& root) {
  IdentitySet identities{IdentityOf(root)};
  const std::string tree = RealPathOf(rootFd);
  if (tree.empty() || tree[0] != '/') return identities;
  for (const MountEntry& mount : ReadMountTable()) {
    if (mount.device != root.st_dev || !IsAtOrBelow(mount.mountPoint, tree)) continue;
    struct stat status {};
    if (::stat(mount.mountPoint.c_str(), &status) == 0 && status.st_dev == root.st_dev) {
      identities.insert(IdentityOf(status));
    }
  }
  return identities;
}

class FolderWalk {
 public:
  FolderWalk(const std::filesystem::path& folder, int rootFd, const struct stat& root, CallProgress* progress)
      : folder_(folder.string()), device_(root.st_dev), mounted_(DirectoriesMountedInside(rootFd, root)),
        progress_(progress) {
    walked_.insert(IdentityOf(root));
    levels_.push_back({OpenDirectory(rootFd, "."), IdentityOf(root)});
  }

  void AddInto(uint64_t& total) {
    while (!levels_.empty()) {
      DIR* directory = levels_.back().directory.get();
      errno = 0;
      const dirent* entry = ::readdir(directory);
      if (entry == nullptr) {
        if (errno != 0) Fail(errno, "(its listing)");
        Ascend();
        continue;
      }
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      if (progress_) progress_->Tick();
      struct stat status {};
      if (::fstatat(::dirfd(directory), name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (!LeftOutQuietly(errno)) Fail(errno, name);
        continue;
      }
      if (!S_ISDIR(status.st_mode)) {
        total += static_cast<uint64_t>(status.st_size);
        continue;
      }
      if (name[0] == '.' || status.st_dev != device_) continue;
      Descend(name, IdentityOf(status));
    }
  }

 private:
  struct Level {
    Directory directory;  // empty while the level is closed
    FileIdentity identity;
    long position = 0;  // where its listing goes on after the subfolder being walked
  };

  [[noreturn]] void Fail(int error, const std::string& part) const {
    throw std::runtime_error("Error: Unable to read the folder " + folder_ + ": " + part + ", " +
                             std::to_string(levels_.size() - 1) + " levels down: " + std::strerror(error));
  }

  Directory OpenDirectory(int fd, const std::string& part) const {
    Directory directory(::fdopendir(fd));
    if (!directory) {
      const int error = errno;
      ::close(fd);
      Fail(error, part);
    }
    return directory;
  }

  void Descend(const char* name, const FileIdentity& identity) {
    if (mounted_.contains(identity) && !walked_.insert(identity).second) return;  // walked already
    Level& parent = levels_.back();
    const int fd = ::openat(::dirfd(parent.directory.get()), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      // Replaced meanwhile by something that is not a folder, or left out for its permissions.
      if (!LeftOutQuietly(errno) && errno != ENOTDIR && errno != ELOOP) Fail(errno, name);
      return;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || IdentityOf(status) != identity) {  // replaced meanwhile
      ::close(fd);
      return;
    }
    parent.position = ::telldir(parent.directory.get());
    Directory child = OpenDirectory(fd, name);
    if (levels_.size() - firstOpen_ >= kOpenLevels) levels_[firstOpen_++].directory.reset();
    levels_.push_back({std::move(child), identity});
  }

  // Leaves the level walked to the end, opening its parent again through ".." when it was closed.
  void Ascend() {
    const std::size_t child = levels_.size() - 1;
    if (child > 0 && child - 1 < firstOpen_) {
      Level& parent = levels_[child - 1];
      const int fd = ::openat(::dirfd(levels_[child].directory.get()), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) Fail(errno, "..");
      struct stat status {};
      if (::fstat(fd, &status) != 0 || IdentityOf(status) != parent.identity) {
        ::close(fd);
        throw std::runtime_error("Error: Unable to read the folder " + folder_ + ": a folder " +
                                 std::to_string(child) + " levels down was moved while it was measured");
      }
      parent.directory = OpenDirectory(fd, "..");
      ::seekdir(parent.directory.get(), parent.position);
      firstOpen_ = child - 1;
    }
    levels_.pop_back();
  }

  const std::string folder_;
  const dev_t device_;
  const IdentitySet mounted_;
  IdentitySet walked_;  // of mounted_, those walked
  CallProgress* const progress_;
  std::vector<Level> levels_;
  std::size_t firstOpen_ = 0;  // levels before it are closed
};

// A folder's name as the target of its walks ("/a/b", "/a/b/" and "/a//b" are one target), and
// the mount it lies on by its name.
struct FolderTarget {
  std::string target;
  std::string group;
};

FolderTarget TargetOf(const std::string& folder) {
  const std::string normal = NormalPath(folder);
  return {"folder " + normal, "mount " + MountPointOf(normal, ReadMountTable())};
}

struct FolderMeasure {
  bool located = false;
  uint64_t bytes = 0;
};

FolderMeasure MeasureFolder(const std::string& folder, CallProgress& progress) {
  FolderMeasure measure;
  std::error_code error;
  // An empty name would otherwise become "/" and walk the whole file system.
  measure.located = !folder.empty() && std::filesystem::is_directory(folder, error);
  if (measure.located) ScanFolderSize(folder, measure.bytes, &progress);
  return measure;
}

}  // namespace

void ScanFolderSize(const std::filesystem::path& folder, uint64_t& total, CallProgress* progress) {
  const int rootFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) {
    if (LeftOutQuietly(errno)) return;
    throw std::runtime_error("Error: Unable to read the folder " + folder.string() + ": " + std::strerror(errno));
  }
  struct stat root {};
  if (::fstat(rootFd, &root) != 0) {
    const int error = errno;
    ::close(rootFd);
    throw std::runtime_error("Error: Unable to read the folder " + folder.string() + ": " + std::strerror(error));
  }
  FolderWalk(folder, rootFd, root, progress).AddInto(total);
}

void cmdCaptureFolderSizeCmdCall(AgentContext& agent, messaging::CommandMessage& message) {
  const std::string folder = ReadParameter(message, protocol::key::Folder);
  agent.Log("sFolder to check size of = " + folder);
  RejectNulInPath(folder);
  TargetCalls& calls = agent.BlockingCalls();
  const FolderTarget target = TargetOf(folder);
  const auto [measure, refusal] = calls.Run<FolderMeasure>(
      target.target, target.group, [folder](CallProgress& progress) { return MeasureFolder(folder, progress); });
  if (!measure) {
    agent.Log(calls.RefusalText(*refusal, "the folder " + folder));
    return;
  }
  if (!measure->located) agent.Log("Error: Unable to locate the folder " + folder);
  const int64_t megabytes = WholeMegabytes(static_cast<int64_t>(measure->bytes));
  agent.Log("iFileFolderSize returning to Admin = " + std::to_string(megabytes));
  WriteResult(message, protocol::key::FolderSize, megabytes);
}

}  // namespace harlune::agent
