#pragma once
// Running the agent installer with root rights on this PC.

#include <optional>
#include <string>
#include <vector>

namespace harlune::core {

inline constexpr const char* kPkexecPath = "/usr/bin/pkexec";

// argv as it is when the console runs as root; else through polkit's pkexec, which asks for the
// rights, when it is installed; else nothing.
std::optional<std::vector<std::string>> RootCommand(const std::vector<std::string>& argv, bool runsAsRoot,
                                                    bool hasPkexec);

// RootCommand for this process on this PC.
std::optional<std::vector<std::string>> LocalRootCommand(const std::vector<std::string>& argv);
bool CanGetLocalRootRights();

}  // namespace harlune::core
