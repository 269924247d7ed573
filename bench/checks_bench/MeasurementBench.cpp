/*
 * Times the first processor measurement on its own, then the average of 2000 further ones, then
 * the average of 2000 memory-load readings, printing each per-call cost with the last percentage
 * read.
 */
#include "agent/MemoryLoad.h"
#include "agent/ProcessorSampler.h"
#include "bench/checks_bench/BenchSupport.h"

namespace harlune::bench {

namespace {
constexpr int kMeasurements = 2000;
}

void RunMeasurementFigures() {
  std::printf("== Processor and memory measurement\n");
  agent::ProcessorSampler sampler;
  auto start = Clock::now();
  int use = sampler.MeasureAverageUse();
  std::printf("first processor measurement (two samples 100 ms apart): %.1f ms, %d %%\n", MillisecondsSince(start), use);
  start = Clock::now();
  for (int i = 0; i < kMeasurements; ++i) use = sampler.MeasureAverageUse();
  // Converts the loop's total to microseconds per call: for example, 40 ms over 2000 runs gives 40
  // × 1000 / 2000 = 20 µs.
  std::printf("later processor measurement: %.1f us each (%d runs), last %d %%\n",
              MillisecondsSince(start) * 1000.0 / kMeasurements, kMeasurements, use);
  start = Clock::now();
  int load = 0;
  for (int i = 0; i < kMeasurements; ++i) load = agent::MemoryLoadPercent();
  std::printf("memory measurement: %.1f us each (%d runs), %d %%\n", MillisecondsSince(start) * 1000.0 / kMeasurements,
              kMeasurements, load);
}

}  // namespace harlune::bench
