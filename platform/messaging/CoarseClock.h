#pragma once
// A steady clock of the kernel's tick (a few milliseconds' resolution), read without the
// processor's time stamp counter: enough for idle limits counted in seconds, and far cheaper
// than steady_clock on a virtual machine, where a connection reads it on every frame.

#include <time.h>

#include <chrono>

namespace harlune::messaging {

struct CoarseClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<CoarseClock>;
  static constexpr bool is_steady = true;

  static time_point now() noexcept {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
  }
};

}  // namespace harlune::messaging
