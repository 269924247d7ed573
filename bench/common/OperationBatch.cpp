/*
 * Times each call of an operation on its own and the whole run as one span. It returns the run's
 * rate and two latency percentiles, in the order RateFigures labels them.
 */
#include "bench/common/OperationBatch.h"

#include <algorithm>
#include <chrono>

namespace harlune::bench {

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

double At(const std::vector<double>& sorted, double share) {
  // Picks the nearest rank by rounding. With 200 sorted latencies, p99 gives 0.99*199+0.5 =
  // 197.51, which truncates to index 197.
  return sorted[static_cast<std::size_t>(share * static_cast<double>(sorted.size() - 1) + 0.5)];
}

}  // namespace

std::vector<TFigure> RateFigures(const std::string& what) {
  return {{what + " per second", "/s"}, {"latency p50", "ms"}, {"latency p99", "ms"}};
}

std::vector<double> OperationBatch(int count, const std::function<void()>& operation) {
  std::vector<double> latencies;
  latencies.reserve(static_cast<std::size_t>(count));
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    const auto before = Clock::now();
    operation();
    latencies.push_back(Milliseconds(Clock::now() - before));
  }
  // The rate uses the total elapsed time, which includes the timing between calls, so it is not
  // exactly 1000 over the mean latency.
  const double seconds = Milliseconds(Clock::now() - start) / 1000.0;
  std::sort(latencies.begin(), latencies.end());
  return {count / seconds, At(latencies, 0.5), At(latencies, 0.99)};
}

}  // namespace harlune::bench
