/*
 * Compares the agent with the floor server over a number of rounds. Each round runs four measures
 * on both targets: the heartbeat median latency on a kept connection and with a new connection
 * each time, and commands per second from many sender threads in both modes. Each measure fills
 * one RoundFigures per target per round. MeasureAgainstFloor then prints, for each figure, the
 * median and range across rounds for each target and for the agent/floor ratio of each round. It
 * also prints CPU steal during the rounds, the failure count and whether the fixed goals were met.
 */
#include "bench/agent_bench/FloorRounds.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <latch>
#include <stdexcept>
#include <thread>

#include "bench/agent_bench/WireClient.h"

namespace harlune::bench {

namespace {

using Clock = std::chrono::steady_clock;

// The values index the two-element arrays of RoundFigures: Kept 0, New 1.
enum class Mode { Kept, New };

// Per round, per target: the figures of one batch of each kind.
struct RoundFigures {
  double p50Us[2] = {};      // by Mode
  double perSecond[2] = {};  // by Mode
  double cpuUsPerCommand[2] = {};
  std::size_t failures = 0;
};

struct Spread {
  double median = 0, low = 0, high = 0;
};

// For an even count this takes the upper middle: 4 2 1 3 sorts to 1 2 3 4 and gives median 3, low
// 1, high 4. No values give all zeros.
Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  if (values.empty()) return {};
  return {values[values.size() / 2], values.front(), values.back()};
}

// Runs `each` commands on every sender at once; returns the commands per second and the
// server's CPU time per command.
void RunRate(const Target& target, Mode mode, std::size_t senders, std::size_t each, RoundFigures& figures) {
  std::atomic<std::size_t> failures{0};
  // The count is the senders plus this thread. Kept connections are opened before the latch, and
  // this thread arrives only after reading the CPU time and the start time, so connecting is not
  // timed.
  std::latch ready(static_cast<std::ptrdiff_t>(senders) + 1);
  std::vector<std::thread> threads;
  for (std::size_t s = 0; s < senders; ++s)
    threads.emplace_back([&, source = static_cast<uint8_t>(2 + s % 250)] {
      std::unique_ptr<WireConnection> kept;
      if (mode == Mode::Kept) kept = std::make_unique<WireConnection>(target.port, source);
      ready.arrive_and_wait();
      for (std::size_t i = 0; i < each; ++i) {
        try {
          // A command that gets no answer or throws runtime_error counts once as a failure.
          const bool answered = kept ? kept->Exchange(HeartbeatFrame())
                                     : ExchangeOnNewConnection(target.port, HeartbeatFrame(), source);
          if (!answered) ++failures;
        } catch (const std::runtime_error&) {
          ++failures;
        }
      }
    });
  const auto cpuBefore = target.process->CpuTime();
  const auto start = Clock::now();
  ready.arrive_and_wait();
  for (auto& thread : threads) thread.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const auto cpu = target.process->CpuTime() - cpuBefore;
  const double commands = static_cast<double>(senders * each);
  const auto index = static_cast<std::size_t>(mode);
  // Only answered commands count toward the rate: 16 senders times 1000 is 16000 commands, and
  // with 400 failures over 2 s that is 7800 per second.
  figures.perSecond[index] = (commands - static_cast<double>(failures)) / seconds;
  // The server CPU time is divided by all commands, failed ones included, in the units CpuTime
  // counts in.
  figures.cpuUsPerCommand[index] = static_cast<double>(cpu.count()) / commands;
  figures.failures += failures;
}

void RunLatency(const Target& target, Mode mode, std::size_t count, RoundFigures& figures) {
  std::vector<double> samples;
  samples.reserve(count);
  WireConnection kept(target.port);
  // One exchange at a time, timed from before sending to after the answer; a failed exchange still
  // gives a sample.
  for (std::size_t i = 0; i < count; ++i) {
    const auto start = Clock::now();
    const bool answered = mode == Mode::Kept ? kept.Exchange(HeartbeatFrame())
                                             : ExchangeOnNewConnection(target.port, HeartbeatFrame());
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    if (!answered) ++figures.failures;
  }
  figures.p50Us[static_cast<std::size_t>(mode)] = SpreadOf(samples).median;
}

// One measure of one target, written into that target's figures of the round.
using Measure = std::function<void(const Target&, RoundFigures&)>;

// The four measures in run order; new-connection latency uses half the count. The lambdas hold
// options by reference, so options must outlive the list.
std::vector<Measure> Measures(const RoundOptions& options) {
  return {
      [&options](const Target& t, RoundFigures& f) { RunLatency(t, Mode::Kept, options.latencyCount, f); },
      [&options](const Target& t, RoundFigures& f) { RunLatency(t, Mode::New, options.latencyCount / 2, f); },
      [&options](const Target& t, RoundFigures& f) {
        RunRate(t, Mode::Kept, options.senders, options.keptPerSender, f);
      },
      [&options](const Target& t, RoundFigures& f) {
        RunRate(t, Mode::New, options.senders, options.newPerSender, f);
      },
  };
}

// The machine's CPU time so far, all of it and the part the host took from it (steal), in
// clock ticks; zeros when /proc/stat cannot be read.
struct CpuTicks {
  unsigned long long total = 0, stolen = 0;
};

CpuTicks ReadCpuTicks() {
  CpuTicks ticks;
  std::FILE* stat = std::fopen("/proc/stat", "r");
  if (stat == nullptr) return ticks;
  unsigned long long f[8] = {};
  // The first line of /proc/stat is "cpu" followed by user, nice, system, idle, iowait, irq,
  // softirq and steal ticks. Only these eight are summed, and the eighth is steal; a short read
  // leaves both zero.
  if (std::fscanf(stat, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5],
                  &f[6], &f[7]) == 8) {
    for (auto v : f) ticks.total += v;
    ticks.stolen = f[7];
  }
  std::fclose(stat);
  return ticks;
}

using Pick = std::function<double(const RoundFigures&)>;

std::vector<double> Picked(const std::vector<RoundFigures>& rounds, const Pick& pick) {
  std::vector<double> values;
  for (const auto& r : rounds) values.push_back(pick(r));
  return values;
}

// Each round pairs the two servers under the same machine load, so the ratio is taken per round.
std::vector<double> RoundRatios(const std::vector<RoundFigures>& agent,
                                const std::vector<RoundFigures>& floor, const Pick& pick) {
  std::vector<double> ratios;
  for (std::size_t r = 0; r < agent.size(); ++r)
    ratios.push_back(pick(floor[r]) > 0 ? pick(agent[r]) / pick(floor[r]) : 0);
  return ratios;
}

void PrintRow(const char* what, const std::vector<RoundFigures>& agent,
              const std::vector<RoundFigures>& floor, const Pick& pick) {
  const Spread sa = SpreadOf(Picked(agent, pick)), sf = SpreadOf(Picked(floor, pick));
  // This is the median of the per-round ratios, not the ratio of the two medians, so each ratio
  // compares batches run under the same load.
  const Spread sr = SpreadOf(RoundRatios(agent, floor, pick));
  std::printf("%-44s %10.1f [%8.1f-%8.1f] %10.1f [%8.1f-%8.1f] %6.2fx [%.2f-%.2f]\n", what, sa.median, sa.low,
              sa.high, sf.median, sf.low, sf.high, sr.median, sr.low, sr.high);
}

void PrintGoal(const char* what, bool met) { std::printf("goal %-70s %s\n", what, met ? "met" : "NOT met"); }

}  // namespace

void MeasureAgainstFloor(const Target& agent, const Target& floor, const RoundOptions& options) {
  // Each measure runs on both servers back to back, the order switching every round, so a
  // change in the machine's load between two batches touches one pair at most.
  std::vector<RoundFigures> agentRounds(options.rounds), floorRounds(options.rounds);
  // The two readings bracket all rounds. Steal is 100 times stolen over total ticks, so 300 of
  // 10000 gives 3%.
  const CpuTicks before = ReadCpuTicks();
  for (std::size_t round = 0; round < options.rounds; ++round)
    for (const Measure& measure : Measures(options)) {
      // Even rounds run the floor first and odd rounds the agent first.
      const bool floorFirst = round % 2 == 0;
      measure(floorFirst ? floor : agent, floorFirst ? floorRounds[round] : agentRounds[round]);
      measure(floorFirst ? agent : floor, floorFirst ? agentRounds[round] : floorRounds[round]);
    }
  const CpuTicks after = ReadCpuTicks();
  // When /proc/stat could not be read, both readings are zero and the line is skipped.
  if (after.total > before.total)
    std::printf("CPU time the host took from this machine during the rounds (steal): %.0f%%\n",
                100.0 * static_cast<double>(after.stolen - before.stolen) /
                    static_cast<double>(after.total - before.total));
  std::printf("%-44s %-30s %-30s %s\n", "median [lowest-highest] of the rounds", agent.name.c_str(),
              floor.name.c_str(), "agent/floor");
  const auto kept = static_cast<std::size_t>(Mode::Kept);
  const auto fresh = static_cast<std::size_t>(Mode::New);
  PrintRow("heartbeat p50, kept connection (us)", agentRounds, floorRounds,
           [&](auto& r) { return r.p50Us[kept]; });
  PrintRow("heartbeat p50, new connection each (us)", agentRounds, floorRounds,
           [&](auto& r) { return r.p50Us[fresh]; });
  const std::string keptRate =
      "commands/s, " + std::to_string(options.senders) + " senders, kept connections";
  const std::string newRate =
      "commands/s, " + std::to_string(options.senders) + " senders, new connection each";
  PrintRow(keptRate.c_str(), agentRounds, floorRounds, [&](auto& r) { return r.perSecond[kept]; });
  PrintRow(newRate.c_str(), agentRounds, floorRounds, [&](auto& r) { return r.perSecond[fresh]; });
  PrintRow("server CPU per command, kept connection (us)", agentRounds, floorRounds,
           [&](auto& r) { return r.cpuUsPerCommand[kept]; });
  PrintRow("server CPU per command, new connection (us)", agentRounds, floorRounds,
           [&](auto& r) { return r.cpuUsPerCommand[fresh]; });
  std::size_t failures = 0;
  for (const auto& r : agentRounds) failures += r.failures;
  // The failure count is the sum over both targets and every round.
  for (const auto& r : floorRounds) failures += r.failures;
  std::printf("failed commands: %zu\n", failures);

  // Relative goals use the median of the per-round ratios.
  auto ratio = [&](const Pick& pick) { return SpreadOf(RoundRatios(agentRounds, floorRounds, pick)).median; };
  // The absolute goal uses the agent's own median rate across rounds.
  const double newPerSecond =
      SpreadOf(Picked(agentRounds, [&](auto& r) { return r.perSecond[fresh]; })).median;
  PrintGoal("new connection each: commands/s >= 0.9x the floor",
            ratio([&](auto& r) { return r.perSecond[fresh]; }) >= 0.9);
  PrintGoal("new connection each: commands/s >= 45,600 (1.2x the peer's 38,000)", newPerSecond >= 45600);
  PrintGoal("new connection each: server CPU per command <= 1.2x the floor",
            ratio([&](auto& r) { return r.cpuUsPerCommand[fresh]; }) <= 1.2);
  PrintGoal("kept connections: commands/s >= 0.8x the floor",
            ratio([&](auto& r) { return r.perSecond[kept]; }) >= 0.8);
}

}  // namespace harlune::bench
