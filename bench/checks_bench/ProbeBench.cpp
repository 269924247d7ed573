/*
 * Runs three probes against real system tools five times each on a fresh QuietAgent and prints the
 * median and maximum time with the last answer.
 */
#include <functional>
#include <optional>

#include "agent/Probes.h"
#include "bench/checks_bench/BenchSupport.h"

namespace harlune::bench {

namespace {

constexpr int kRuns = 5;

// Only the last run's answer is printed. An empty optional prints "none" with the agent's last
// line; that temporary string lives to the end of the printf statement, so its c_str stays valid.
void Figure(const char* name, const std::function<std::optional<bool>(agent::AgentContext&)>& probe) {
  QuietAgent agent;
  std::vector<double> times;
  std::optional<bool> answer;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = Clock::now();
    answer = probe(agent);
    times.push_back(MillisecondsSince(start));
  }
  std::printf("%-20s median %.1f ms, max %.1f ms over %d runs; answer %s\n", name, Percentile(times, 0.5),
              Percentile(times, 1.0), kRuns,
              answer ? (*answer ? "yes" : "no") : ("none (" + agent.LastLine() + ")").c_str());
}

}  // namespace

void RunProbeFigures() {
  std::printf("== Probe latency (real system tools)\n");
  Figure("service (systemctl)", [](agent::AgentContext& a) { return agent::IsServiceRunning(a, "ssh"); });
  Figure("hotfix (dpkg-query)", [](agent::AgentContext& a) { return agent::IsHotfixInstalled(a, "libc6"); });
  Figure("process (ps)", [](agent::AgentContext& a) { return agent::IsProcessRunning(a, "checks_bench"); });
}

}  // namespace harlune::bench
