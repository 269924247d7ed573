/*
 * Builds the command line that runs a program with root rights. It runs the program directly when
 * the effective user is root, prefixes pkexec when that is executable, and otherwise gives
 * nothing.
 */
#include "console/core/LocalRootRights.h"

#include <unistd.h>

namespace harlune::core {

std::optional<std::vector<std::string>> RootCommand(const std::vector<std::string>& argv, bool runsAsRoot,
                                                    bool hasPkexec) {
  if (runsAsRoot) return argv;
  if (!hasPkexec) return std::nullopt;
  std::vector<std::string> command{kPkexecPath};
  command.insert(command.end(), argv.begin(), argv.end());
  return command;
}

std::optional<std::vector<std::string>> LocalRootCommand(const std::vector<std::string>& argv) {
  return RootCommand(argv, ::geteuid() == 0, ::access(kPkexecPath, X_OK) == 0);
}

// An empty argument list is enough, because only whether a command can be formed matters here.
bool CanGetLocalRootRights() { return LocalRootCommand({}).has_value(); }

}  // namespace harlune::core
