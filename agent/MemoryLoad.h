#pragma once
// Memory load from the kernel's memory figures (/proc/meminfo).

#include <filesystem>

namespace harlune::agent {

// (MemTotal - MemAvailable) x 100 / MemTotal, truncating, within 0..100.
// Raises when the file cannot be read or lacks either figure.
int MemoryLoadPercent(const std::filesystem::path& meminfoPath = "/proc/meminfo");

}  // namespace harlune::agent
