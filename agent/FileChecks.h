#pragma once
// Facts about one file: whether it exists, its size, its age in whole days.

#include <cstdint>
#include <filesystem>

namespace harlune::agent {

// True when the path names something that is not a directory (symbolic links followed).
bool FileExists(const std::filesystem::path& path);

// The file's size in bytes, -1 when it cannot be found or is a directory.
int64_t FileSizeBytes(const std::filesystem::path& path);

// Whole days between two local times given as seconds of a clock without time zones
// (the absolute difference, plus half a millisecond, truncated).
int64_t WholeDaysBetween(double localSecondsA, double localSecondsB);

}  // namespace harlune::agent
