#pragma once
// Facts about one file: whether it exists, its size, its age in whole days. A file exists when its
// path names something that is not a directory (symbolic links followed); the checks read it on a
// helper thread, so that a file system that never answers holds up no worker.

#include <cstdint>

namespace harlune::agent {

// Whole days between two local times given as seconds of a clock without time zones
// (the absolute difference, plus half a millisecond, truncated).
int64_t WholeDaysBetween(double localSecondsA, double localSecondsB);

}  // namespace harlune::agent
