/*
 * Measures heartbeat latency and throughput through the messaging layer beside a raw TCP echo of a
 * frame of the same size, so each ratio shows the layer's cost. Measure first runs a sequential
 * part: a warm-up on each client, then batches that alternate heartbeat, async echo and blocking
 * echo, so changes in load touch all three alike. It then summarises their percentiles. For each
 * sender count, MeasureRate then runs many runners at once. PrintFigures prints messaging beside
 * raw with their ratio and the summed failures.
 */
#include "bench/agent_bench/Measurement.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "bench/agent_bench/EchoBaseline.h"
#include "bench/agent_bench/HeartbeatLoad.h"

namespace harlune::bench {

namespace {

using Clock = std::chrono::steady_clock;
using Samples = std::vector<std::chrono::nanoseconds>;
constexpr std::size_t kBatches = 10;
constexpr std::size_t kRateRounds = 3;
constexpr std::size_t kWarmUpCount = 200;
// Matching the listener's thread count keeps the raw baseline on an equal footing.
constexpr std::size_t kEchoServerThreads = 2;  // as many as the listener has I/O threads

LatencyFigures Summarise(Samples samples, std::size_t failures) {
  // percentile picks index floor(f × (n − 1)) of the sorted samples and divides nanoseconds by
  // 1000 to give microseconds. With 2000 samples, p99 is index 1979. With no samples, it gives 0.
  std::sort(samples.begin(), samples.end());
  auto percentile = [&samples](double fraction) {
    if (samples.empty()) return 0.0;
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1));
    return static_cast<double>(samples[index].count()) / 1000.0;
  };
  return {percentile(0.50), percentile(0.99), failures};
}

// Runs one batch on every runner at once; returns how long it took.
template <typename Runner>
Clock::duration RunTogether(std::vector<std::unique_ptr<Runner>>& runners, std::size_t each) {
  // Every runner is started before any is waited on, so they run at the same time. The time lasts
  // until the slowest one finishes.
  const auto start = Clock::now();
  for (auto& runner : runners) runner->Start(each, nullptr);
  for (auto& runner : runners) runner->Wait();
  return Clock::now() - start;
}

template <typename Runner>
std::size_t Total(const std::vector<std::unique_ptr<Runner>>& runners, std::size_t (Runner::*count)() const) {
  std::size_t total = 0;
  // Calls the given counter getter through the member pointer on each runner and adds up the
  // results.
  for (const auto& runner : runners) total += ((*runner).*count)();
  return total;
}

double PerSecond(std::size_t count, Clock::duration elapsed) {
  const double seconds = std::chrono::duration<double>(elapsed).count();
  // A zero elapsed time gives 0 instead of dividing by zero.
  return seconds > 0 ? static_cast<double>(count) / seconds : 0;
}

RateFigures MeasureRate(const std::string& port, uint16_t echoPort, std::size_t frameBytes,
                        std::size_t senders, std::size_t count) {
  std::vector<std::unique_ptr<HeartbeatRunner>> heartbeats;
  std::vector<std::unique_ptr<EchoRunner>> echoes;
  for (std::size_t i = 0; i < senders; ++i) {
    heartbeats.push_back(std::make_unique<HeartbeatRunner>("127.0.0.1", port));
    echoes.push_back(std::make_unique<EchoRunner>(echoPort, frameBytes));
  }
  // Failures from these single warm-up commands still add to the runners' totals, because the
  // counters are never reset.
  RunTogether(heartbeats, 1);  // opens every connection before the clock runs
  RunTogether(echoes, 1);
  // For example, 48000 commands over 16 senders and 3 rounds gives 1000 per runner per round. The
  // truncation can leave measured below count.
  const std::size_t each = std::max<std::size_t>(count / (senders * kRateRounds), 1);
  Clock::duration heartbeatTime{};
  Clock::duration echoTime{};
  for (std::size_t round = 0; round < kRateRounds; ++round) {
    heartbeatTime += RunTogether(heartbeats, each);
    echoTime += RunTogether(echoes, each);
  }
  const std::size_t measured = each * senders * kRateRounds;
  const std::size_t heartbeatFailures = Total(heartbeats, &HeartbeatRunner::Failures);
  const std::size_t echoFailures = Total(echoes, &EchoRunner::Failures);
  // std::min keeps the subtraction from wrapping when failures, which include warm-up ones, exceed
  // measured.
  return {senders, PerSecond(measured - std::min(measured, heartbeatFailures), heartbeatTime),
          PerSecond(measured - std::min(measured, echoFailures), echoTime), heartbeatFailures + echoFailures};
}

void PrintRow(const std::string& what, double messaging, double raw, const char* unit) {
  // A raw rate of 0 prints a ratio of 0 instead of dividing by zero.
  std::printf("%-36s %12.1f %12.1f %8.2fx  %s\n", what.c_str(), messaging, raw,
              raw > 0 ? messaging / raw : 0.0, unit);
}

}  // namespace

Figures Measure(const std::string& port, std::size_t sequentialCount, std::size_t concurrentCount,
                const std::vector<std::size_t>& senderCounts) {
  EchoServer echoServer(kEchoServerThreads);
  const std::size_t frameBytes = HeartbeatFrameBytes();
  Figures figures;
  {
    // These clients live only in this block, so their connections are closed before the rate runs
    // start.
    HeartbeatRunner heartbeat("127.0.0.1", port);
    EchoRunner echo(echoServer.Port(), frameBytes);
    BlockingEchoClient blocking(echoServer.Port(), frameBytes);
    Samples heartbeatSamples, echoSamples, blockingSamples, warmUp;
    // The warm-up counts record no samples, and warmUp is discarded, but warm-up failures still
    // count.
    heartbeat.Start(kWarmUpCount, nullptr);
    heartbeat.Wait();
    echo.Start(kWarmUpCount, nullptr);
    echo.Wait();
    blocking.Run(kWarmUpCount, warmUp);
    // Sequential count 2000 gives 200 per client per batch. Zero still runs one each.
    const std::size_t each = std::max<std::size_t>(sequentialCount / kBatches, 1);
    for (std::size_t batch = 0; batch < kBatches; ++batch) {
      heartbeat.Start(each, &heartbeatSamples);
      heartbeat.Wait();
      echo.Start(each, &echoSamples);
      echo.Wait();
      blocking.Run(each, blockingSamples);
    }
    figures.heartbeat = Summarise(std::move(heartbeatSamples), heartbeat.Failures());
    figures.echo = Summarise(std::move(echoSamples), echo.Failures());
    figures.blockingEcho = Summarise(std::move(blockingSamples), blocking.Failures());
  }
  for (std::size_t senders : senderCounts)
    figures.rates.push_back(MeasureRate(port, echoServer.Port(), frameBytes, senders, concurrentCount));
  return figures;
}

void PrintFigures(const Figures& f) {
  std::printf("%-36s %12s %12s %9s\n", "", "messaging", "raw TCP", "ratio");
  PrintRow("heartbeat round trip p50", f.heartbeat.p50Us, f.echo.p50Us, "us");
  PrintRow("heartbeat round trip p99", f.heartbeat.p99Us, f.echo.p99Us, "us");
  PrintRow("  p50 beside a blocking TCP client", f.heartbeat.p50Us, f.blockingEcho.p50Us, "us");
  PrintRow("  p99 beside a blocking TCP client", f.heartbeat.p99Us, f.blockingEcho.p99Us, "us");
  // One total covers every sequential and rate failure, messaging and raw alike.
  std::size_t failures = f.heartbeat.failures + f.echo.failures + f.blockingEcho.failures;
  for (const RateFigures& rate : f.rates) {
    PrintRow("per second, " + std::to_string(rate.senders) + " sender(s)", rate.messagingPerSecond,
             rate.rawPerSecond, "commands/s");
    failures += rate.failures;
  }
  std::printf("failed heartbeats or echoes: %zu\n", failures);
}

}  // namespace harlune::bench
