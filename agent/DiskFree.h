#pragma once
// Command 6: free and total space of a drive.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace harlune::agent {

struct VolumeSpace {
  int64_t freeBytes = -1;   // the whole volume's free space; -1 when the query failed
  int64_t totalBytes = -1;  // -1 when the query failed
};

// The folder that stands for a drive number (as below), found without touching the file system:
// "/" for drive C and the current drive, mountBase/x for another letter x; nothing for any other number.
std::optional<std::filesystem::path> DriveFolder(int64_t diskDrive, const std::filesystem::path& mountBase = "/mnt");

// The folder that stands for a drive number (its low 8 bits: 1 = A .. 26 = Z, 0 = the current drive):
// drive C and the current drive are "/", another letter x is mountBase/x when that is a mount point.
// Nothing for any other number or when that folder is not a mount point.
std::optional<std::filesystem::path> DriveRootPath(int64_t diskDrive,
                                                   const std::filesystem::path& mountBase = "/mnt");

// The space of the volume that holds path; both -1 when it cannot be queried.
VolumeSpace QueryVolumeSpace(const std::filesystem::path& path);

}  // namespace harlune::agent
