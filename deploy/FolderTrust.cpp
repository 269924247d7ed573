#include "deploy/FolderTrust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "platform/system/SystemError.h"

namespace harlune::deploy {

namespace {

// The folder itself when it exists, else the nearest folder above it that does.
std::filesystem::path DeepestExisting(const std::filesystem::path& folder) {
  std::filesystem::path path = std::filesystem::absolute(folder).lexically_normal();
  std::error_code error;
  while (!std::filesystem::exists(path, error) && path != path.parent_path()) path = path.parent_path();
  return path;
}

void RefuseFolder(const std::filesystem::path& path, bool holdsOurFiles) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    throw std::runtime_error("Unable to read " + path.string() + ": " + platform::SystemErrorText(errno));
  }
  if (!S_ISDIR(info.st_mode)) throw std::runtime_error("Unable to install into " + path.string() + ": it is not a folder");
  if (info.st_uid != 0 && info.st_uid != ::geteuid()) {
    throw std::runtime_error("Refused: the folder " + path.string() + " belongs to user " + std::to_string(info.st_uid) +
                             ", not to root; that user could replace the agent that runs as root");
  }
  const bool othersWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  const bool sharedLikeTmp = (info.st_mode & S_ISVTX) != 0 && info.st_uid == 0;
  if (othersWrite && (holdsOurFiles || !sharedLikeTmp)) {
    throw std::runtime_error("Refused: the folder " + path.string() +
                             " may be written by its group or by other users; they could replace the agent that "
                             "runs as root");
  }
}

}  // namespace

void RefuseUntrustedFolders(const std::filesystem::path& folder) {
  const std::filesystem::path wanted = std::filesystem::absolute(folder).lexically_normal();
  const std::filesystem::path existing = DeepestExisting(wanted);
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(existing, error);
  if (error) throw std::runtime_error("Unable to read " + existing.string() + ": " + error.message());
  const bool isTheFolder = existing == wanted;
  std::filesystem::path path;
  for (const auto& part : real) {
    path /= part;
    RefuseFolder(path, isTheFolder && path == real);
  }
}

void RefuseUnwritableFolder(const std::filesystem::path& folder) {
  const std::filesystem::path existing = DeepestExisting(folder);
  if (::access(existing.c_str(), W_OK) != 0) {
    throw std::runtime_error("Unable to write in " + existing.string() + ": " + platform::SystemErrorText(errno));
  }
}

}  // namespace harlune::deploy
