// Figures for the agent's checks: other checks while checks hang on one target, and control and
// quick commands behind hanging checks (first, as their agents are forked before any thread
// starts), folder walk against du, processor and memory measurement, probe latency, heartbeat
// latency while slow checks run.

#include <cstdio>
#include <exception>

#include "bench/checks_bench/BenchSupport.h"

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  try {
    harlune::bench::RunHungTargetFigures();
    harlune::bench::RunLaneFigures();
    harlune::bench::RunFolderSizeFigures();
    harlune::bench::RunMeasurementFigures();
    harlune::bench::RunProbeFigures();
    harlune::bench::RunHeartbeatFigures();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "checks_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
