#include "agent/FolderSize.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "agent/CheckDocument.h"
#include "agent/CheckHandlers.h"

namespace harlune::agent {

namespace {

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

// Lists the open directory fd (which it takes over) and walks into its subfolders.
void ScanOpenFolder(int folderFd, dev_t device, uint64_t& total) {
  const Directory directory(::fdopendir(folderFd));
  if (!directory) {
    ::close(folderFd);
    return;
  }
  while (const dirent* entry = ::readdir(directory.get())) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    struct stat status {};
    if (::fstatat(::dirfd(directory.get()), name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(status.st_mode)) {
      total += static_cast<uint64_t>(status.st_size);
      continue;
    }
    if (name[0] == '.' || status.st_dev != device) continue;
    const int childFd = ::openat(::dirfd(directory.get()), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (childFd >= 0) ScanOpenFolder(childFd, device, total);
  }
}

}  // namespace

void ScanFolderSize(const std::filesystem::path& folder, uint64_t& total) {
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return;
  struct stat status {};
  if (::fstat(folderFd, &status) != 0) {
    ::close(folderFd);
    return;
  }
  ScanOpenFolder(folderFd, status.st_dev, total);
}

void cmdCaptureFolderSizeCmdCall(AgentContext& agent, messaging::CommandMessage& message) {
  const std::string folder = ReadParameter(message, protocol::key::Folder);
  agent.Log("sFolder to check size of = " + folder);
  uint64_t total = 0;
  std::error_code error;
  // An empty name would otherwise become "/" and walk the whole file system.
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
    agent.Log("Error: Unable to locate the folder " + folder);
  } else {
    ScanFolderSize(folder, total);
  }
  const int64_t megabytes = WholeMegabytes(static_cast<int64_t>(total));
  agent.Log("iFileFolderSize returning to Admin = " + std::to_string(megabytes));
  WriteResult(message, protocol::key::FolderSize, megabytes);
}

}  // namespace harlune::agent
