#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace harlune::platform {

// The last count lines that are not blank of a tool's standard error, each made fit for one log
// line: control characters become '?' and a line longer than kMaxToolErrorLine is cut.
inline constexpr std::size_t kMaxToolErrorLine = 200;
std::vector<std::string> LastToolErrorLines(const std::string& errorOutput, std::size_t count);

}  // namespace harlune::platform
