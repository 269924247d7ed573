/*
 * Maps a drive number to a folder, checks that it is a mount point, and reads that volume's free
 * and total space with statvfs. The handler does the cheap folder mapping itself, then runs the
 * mount-point check and the query through the agent's BlockingCalls helper, so a hung mount is
 * refused rather than waited on. Any failure leaves both values at -1 bytes, which WholeMegabytes
 * turns into 0.
 */
#include "agent/DiskFree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "agent/CheckDocument.h"
#include "agent/CheckHandlers.h"
#include "agent/MountTable.h"

namespace harlune::agent {

namespace {

constexpr int kDriveC = 3;
constexpr int kLastDrive = 26;

bool IsMountPoint(const std::filesystem::path& folder) {
  struct statx details {};
  // AT_SYMLINK_NOFOLLOW judges a symbolic link at the folder itself; a link is not a directory, so
  // it gives false.
  if (::statx(AT_FDCWD, folder.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &details) != 0) return false;
  if (!S_ISDIR(details.stx_mode)) return false;
  // The mount-root attribute is used only when the kernel reports it in the mask.
  if (details.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) return (details.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  // Older kernels: a mount point lies on another device than its parent.
  struct stat self {}, parent {};
  return ::stat(folder.c_str(), &self) == 0 && ::stat(folder.parent_path().c_str(), &parent) == 0 &&
         self.st_dev != parent.st_dev;
}

}  // namespace

std::optional<std::filesystem::path> DriveFolder(int64_t diskDrive, const std::filesystem::path& mountBase) {
  // Only the low 8 bits count: 0x103 is drive 3, C.
  const int drive = static_cast<int>(diskDrive & 0xFF);
  if (drive == 0 || drive == kDriveC) return std::filesystem::path("/");
  if (drive > kLastDrive) return std::nullopt;
  // Example: drive 4 gives 'a' + 3 = 'd', so mountBase/d, by default /mnt/d.
  return mountBase / std::string(1, static_cast<char>('a' + drive - 1));
}

std::optional<std::filesystem::path> DriveRootPath(int64_t diskDrive, const std::filesystem::path& mountBase) {
  auto folder = DriveFolder(diskDrive, mountBase);
  // "/" is taken as it is, without the mount-point check.
  if (folder && *folder != "/" && !IsMountPoint(*folder)) return std::nullopt;
  return folder;
}

VolumeSpace QueryVolumeSpace(const std::filesystem::path& path) {
  struct statvfs volume {};
  if (::statvfs(path.c_str(), &volume) != 0) return {};
  // f_bfree counts all free blocks, including any reserved for root, and f_frsize is the unit that
  // f_blocks and f_bfree are counted in.
  return {static_cast<int64_t>(volume.f_bfree) * static_cast<int64_t>(volume.f_frsize),
          static_cast<int64_t>(volume.f_blocks) * static_cast<int64_t>(volume.f_frsize)};
}

void cmdCaptureDiskFreeCmdCall(AgentContext& agent, messaging::CommandMessage& message) {
  const int64_t drive = ReadParameter(message, protocol::key::DiskDrive, protocol::kDefaultDiskDrive);
  VolumeSpace space;
  if (const auto folder = DriveFolder(drive)) {
    // A drive that does not answer (a hung share) cannot be queried, as one that is not there.
    TargetCalls& calls = agent.BlockingCalls();
    const std::string mount = "mount " + MountPointOf(folder->string(), ReadMountTable());
    const auto [answer, refusal] = calls.Run<VolumeSpace>("drive " + folder->string(), mount, [drive](CallProgress&) {
      // The mount-point check runs inside the helper too, since statx on a hung share can block as
      // well.
      const auto root = DriveRootPath(drive);
      return root ? QueryVolumeSpace(*root) : VolumeSpace{};
    });
    if (answer) {
      space = *answer;
    } else {
      // A refused call leaves space at -1, so the drive is answered as 0 MB free of 0 MB.
      agent.Log(calls.RefusalText(*refusal, "the drive " + folder->string()));
    }
  }
  WriteResult(message, protocol::key::DiskFree, WholeMegabytes(space.freeBytes));
  WriteResult(message, protocol::key::DiskSize, WholeMegabytes(space.totalBytes));
}

}  // namespace harlune::agent
