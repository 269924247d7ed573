/*
 * Parses /proc/self/mountinfo into device numbers and mount points, and provides path helpers that
 * work by name alone to find which mount holds a path.
 */
#include "agent/MountTable.h"

#include <sys/sysmacros.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace harlune::agent {

namespace {

bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

// A path field of the mount table, its \ooo escapes (blank, tab, line end, backslash) undone.
std::string UnescapedField(const std::string& field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // The condition i + 3 < size requires all three digits to be present; a lone backslash or a
    // short tail is copied unchanged.
    const bool escape = field[i] == '\\' && i + 3 < field.size() && IsOctalDigit(field[i + 1]) &&
                        IsOctalDigit(field[i + 2]) && IsOctalDigit(field[i + 3]);
    if (escape) {
      // Three octal digits form one byte; for example, "\040" is 0*64 + 4*8 + 0 = 32, a blank.
      text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      text += field[i];
    }
  }
  return text;
}

}  // namespace

std::vector<MountEntry> ReadMountTable() {
  std::vector<MountEntry> mounts;
  std::ifstream table("/proc/self/mountinfo");
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, mountPoint;
    unsigned major = 0, minor = 0;
    if (!(fields >> id >> parent >> device >> root >> mountPoint)) continue;
    // The third field must have the form major:minor; lines in any other form are skipped.
    if (std::sscanf(device.c_str(), "%u:%u", &major, &minor) != 2) continue;
    mounts.push_back({makedev(major, minor), UnescapedField(mountPoint)});
  }
  return mounts;
}

std::string NormalPath(const std::string& path) {
  std::error_code error;
  std::string normal = std::filesystem::absolute(path, error).lexically_normal().string();
  // If absolute fails, the raw path is kept and then trimmed of trailing slashes like any other.
  if (error) normal = path;
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

bool IsAtOrBelow(const std::string& path, const std::string& folder) {
  // Root needs its own case: every absolute path lies below it, but the character after "/" is not
  // itself a '/'.
  if (folder == "/") return !path.empty() && path[0] == '/';
  // The check on the character after the prefix keeps "/ab" from counting as below "/a".
  return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

std::string MountPointOf(const std::string& path, const std::vector<MountEntry>& mounts) {
  std::string best = "/";
  for (const MountEntry& mount : mounts) {
    if (mount.mountPoint.size() > best.size() && IsAtOrBelow(path, mount.mountPoint)) best = mount.mountPoint;
  }
  return best;
}

}  // namespace harlune::agent
