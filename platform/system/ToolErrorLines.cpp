/*
 * Splits a tool's standard error into lines, drops the blank ones, makes each fit for a log line
 * and keeps only the last count of them.
 */
#include "platform/system/ToolErrorLines.h"

#include <sstream>

namespace harlune::platform {

namespace {

std::string OneLogLine(std::string line) {
  // The CR of a CRLF ending goes before the cut, so it does not show as '?'.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxToolErrorLine) line.resize(kMaxToolErrorLine);
  for (char& c : line) {
    const auto byte = static_cast<unsigned char>(c);
    // Tab counts as a control character here; bytes from 0x80 up are kept, so UTF-8 text passes
    // through.
    if (byte < 0x20 || byte == 0x7f) c = '?';
  }
  return line;
}

}  // namespace

std::vector<std::string> LastToolErrorLines(const std::string& errorOutput, std::size_t count) {
  std::vector<std::string> lines;
  std::istringstream in(errorOutput);
  for (std::string line; std::getline(in, line);) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    lines.push_back(OneLogLine(std::move(line)));
  }
  // With five kept lines and count 2, the first three are erased; count 0 leaves none.
  if (lines.size() > count) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(count));
  return lines;
}

}  // namespace harlune::platform
