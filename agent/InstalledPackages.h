#pragma once
// The lines of the installed packages that the hotfix check searches, made from "dpkg-query" output.

#include <string>
#include <vector>

namespace harlune::agent {

// The "dpkg-query -W" format whose output InstalledPackageLines reads: one package a line with its
// state, name, architecture and version.
inline constexpr const char* kPackageQueryFormat = "${db:Status-Status} ${Package} ${Architecture} ${Version}\\n";

// Two lines for each package whose files are installed ("installed", or installed with its
// triggers awaited or pending): its name and version, and its name with its architecture (as
// "dpkg -l" shows a package of several architectures) and version. Removed packages with only
// their configuration files left, and packages only partly unpacked, configured or installed,
// are not listed.
std::vector<std::string> InstalledPackageLines(const std::vector<std::string>& queryLines);

}  // namespace harlune::agent
