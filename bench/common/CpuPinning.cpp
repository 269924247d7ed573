/*
 * Reads the allowed CPUs from the process's affinity mask and splits the first four into a client
 * pair and a server pair. With fewer than four it returns an empty plan. An empty set makes
 * pinning do nothing and is described as not pinned.
 */
#include "bench/common/CpuPinning.h"

#include <sched.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace harlune::bench {

namespace {

constexpr std::size_t kPinnedMinimum = 4;
constexpr std::size_t kCpusEach = 2;

std::string List(const std::vector<int>& cpus) {
  std::string text;
  // Separates the entries with commas and adds none at the end: {0,1} gives 0,1.
  for (int cpu : cpus) text += (text.empty() ? "" : ",") + std::to_string(cpu);
  return text;
}

}  // namespace

std::vector<int> AllowedCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) throw std::runtime_error(std::strerror(errno));
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  }
  return cpus;
}

TCpuPlan PlanCpus() {
  const std::vector<int> cpus = AllowedCpus();
  if (cpus.size() < kPinnedMinimum) return {};
  // With allowed CPUs 0,2,4,6,8 the client gets 0 and 2 and the server 4 and 6; every CPU past the
  // fourth stays unused.
  return {{cpus.begin(), cpus.begin() + kCpusEach}, {cpus.begin() + kCpusEach, cpus.begin() + 2 * kCpusEach}};
}

void PinCurrentThread(const std::vector<int>& cpus) {
  if (cpus.empty()) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu : cpus) CPU_SET(cpu, &set);
  // Pid 0 means the calling thread, so only that thread and the threads it starts afterwards take
  // the mask.
  if (sched_setaffinity(0, sizeof set, &set) != 0) throw std::runtime_error(std::strerror(errno));
}

std::string DescribeCpus(const std::vector<int>& cpus) {
  if (cpus.empty()) return "any of " + std::to_string(AllowedCpus().size()) + " CPUs (not pinned)";
  return "CPUs " + List(cpus);
}

}  // namespace harlune::bench
