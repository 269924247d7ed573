#pragma once
// This process's mount table (/proc/self/mountinfo), read from the kernel without touching any
// mounted file system, so that a mount that never answers cannot block it.

#include <sys/types.h>

#include <string>
#include <vector>

namespace harlune::agent {

struct MountEntry {
  dev_t device = 0;
  std::string mountPoint;  // as the kernel names it, its escapes undone
};

std::vector<MountEntry> ReadMountTable();

// The mount point of the mount that holds path by its name (the longest mount point that is path
// or a folder above it); path is absolute and lexically normal. "/" when none is.
std::string MountPointOf(const std::string& path, const std::vector<MountEntry>& mounts);

// The absolute, lexically normal form of path, without a trailing "/" (the cwd taken when relative).
std::string NormalPath(const std::string& path);

// True when path is folder or lies below it (both absolute and lexically normal, by name).
bool IsAtOrBelow(const std::string& path, const std::string& folder);

}  // namespace harlune::agent
