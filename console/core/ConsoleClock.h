#pragma once
// The console's clock: it tells the current instant, and the local date-time that the console
// stores and shows is made from that instant. Tests and benchmarks pass a clock of their own.

#include <chrono>
#include <functional>

#include "console/model/DateTime.h"
#include "console/model/LocalInstant.h"

namespace harlune::core {

using TConsoleClock = std::function<model::TInstant()>;

inline model::TLocalInstant ReadClock(const TConsoleClock& clock) { return model::LocalInstantOf(clock()); }

// The local date-time of the clock, for the parts that read local times only (the database
// interface's stamps and ranges, the log's times, the date texts).
inline std::function<model::TDateTime()> LocalClockOf(TConsoleClock clock) {
  return [clock = std::move(clock)] { return model::FromTimePoint(clock()); };
}

}  // namespace harlune::core
