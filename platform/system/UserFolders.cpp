/*
 * Finds the user's data folder from XDG_DATA_HOME, then HOME, then the password database entry of
 * the effective user.
 */
#include "platform/system/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace harlune::platform {

namespace {

std::filesystem::path HomeFolder() {
  // A relative or empty HOME is passed over, as is a relative XDG_DATA_HOME below.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  // getpwuid_r writes the entry's strings into storage the caller owns; an error, a missing entry
  // or a relative home folder ends in the exception.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  throw std::runtime_error("Unable to find the home folder of the current user");
}

}  // namespace

std::filesystem::path UserDataFolder() {
  if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome != nullptr && dataHome[0] == '/') {
    return dataHome;
  }
  return HomeFolder() / ".local" / "share";
}

}  // namespace harlune::platform
