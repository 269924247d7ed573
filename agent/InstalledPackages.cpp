/*
 * Turns dpkg-query lines (state, name, architecture, version) into name-and-version lines, keeping
 * only packages whose state means their files are installed.
 */
#include "agent/InstalledPackages.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace harlune::agent {

namespace {

bool FilesAreInstalled(std::string_view state) {
  static constexpr std::array<std::string_view, 3> kInstalledStates = {"installed", "triggers-awaited",
                                                                       "triggers-pending"};
  return std::find(kInstalledStates.begin(), kInstalledStates.end(), state) != kInstalledStates.end();
}

// The next field of a line whose fields are parted by single blanks (an empty field stays empty).
std::string_view NextField(std::string_view& rest) {
  // When no blank is left, find returns npos and min caps it at the end, so the rest becomes the
  // field and is then emptied.
  const auto blank = std::min(rest.find(' '), rest.size());
  const std::string_view field = rest.substr(0, blank);
  rest.remove_prefix(std::min(blank + 1, rest.size()));
  return field;
}

}  // namespace

std::vector<std::string> InstalledPackageLines(const std::vector<std::string>& queryLines) {
  std::vector<std::string> listed;
  for (std::string_view rest : queryLines) {
    const std::string_view state = NextField(rest);
    const std::string name(NextField(rest));
    const std::string_view architecture = NextField(rest);
    // The version takes everything after the third blank, so any blanks inside it are kept.
    const std::string_view version = rest;
    if (!FilesAreInstalled(state) || name.empty()) continue;
    listed.push_back(name + " " + std::string(version));
    // For example, "installed libc6 amd64 2.36" gives "libc6 2.36" and "libc6:amd64 2.36".
    if (!architecture.empty()) listed.push_back(name + ":" + std::string(architecture) + " " + std::string(version));
  }
  return listed;
}

}  // namespace harlune::agent
