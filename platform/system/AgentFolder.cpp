/*
 * Works out the agent's folder from a STATE_DIRECTORY value and makes sure it exists.
 * AgentFolderFor keeps the first ':'-separated path, or the default, with a trailing slash.
 * AgentFolder reads the environment, creates each missing level and raises with the system's
 * message when it cannot.
 */
#include "platform/system/AgentFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "platform/system/SystemError.h"

namespace harlune::platform {

namespace {

// Creates every missing folder of the path with the given mode; returns 0 or the errno.
int CreateFolders(const std::string& folder, mode_t mode) {
  // The search starts after the root slash, so no part is empty; "/a/b/" makes "/a", "/a/b" and
  // then "/a/b/", and EEXIST counts as success.
  for (std::size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (!part.empty() && ::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return errno;
    if (slash == std::string::npos) break;
  }
  struct stat info {};
  // EEXIST also hides a plain file in the way, so stat checks that the path is a folder.
  if (::stat(folder.c_str(), &info) != 0) return errno;
  return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

}  // namespace

std::filesystem::path AgentFolderFor(const char* stateDirectory) {
  std::string_view value = stateDirectory == nullptr ? std::string_view{} : std::string_view{stateDirectory};
  value = value.substr(0, value.find(':'));
  std::string folder = value.empty() ? std::string(kDefaultAgentFolder) : std::string(value);
  if (folder.back() != '/') folder += '/';
  return folder;
}

std::filesystem::path AgentFolder() {
  const std::filesystem::path folder = AgentFolderFor(std::getenv("STATE_DIRECTORY"));
  if (const int error = CreateFolders(folder.string(), kAgentFolderMode); error != 0) {
    throw std::runtime_error("Unable to create directory " + folder.string() + " " + SystemErrorText(error));
  }
  return folder;
}

}  // namespace harlune::platform
