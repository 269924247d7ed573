#include "bench/agent_bench/Cores.h"

#include <sched.h>

namespace harlune::bench {

namespace {

std::string CoreList(const std::vector<int>& cores) {
  std::string text;
  for (int core : cores) text += (text.empty() ? "" : ",") + std::to_string(core);
  return text;
}

}  // namespace

std::string CoreSplit::Describe() const {
  if (server.empty()) return "not pinned (fewer than four cores)";
  return "servers pinned to cores " + CoreList(server) + ", client to cores " + CoreList(client);
}

CoreSplit SplitCores(std::size_t serverCores) {
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(0, sizeof set, &set);
  std::vector<int> available;
  for (int core = 0; core < CPU_SETSIZE; ++core)
    if (CPU_ISSET(core, &set)) available.push_back(core);
  CoreSplit split;
  if (available.size() < 4) return split;
  split.server.assign(available.begin(), available.begin() + static_cast<std::ptrdiff_t>(serverCores));
  split.client.assign(available.begin() + static_cast<std::ptrdiff_t>(serverCores), available.end());
  return split;
}

void PinThisThread(const std::vector<int>& cores) {
  if (cores.empty()) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int core : cores) CPU_SET(core, &set);
  sched_setaffinity(0, sizeof set, &set);
}

}  // namespace harlune::bench
