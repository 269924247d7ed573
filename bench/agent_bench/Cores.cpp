/*
 * Splits the CPUs this process may use between the servers and the client. Below four CPUs, both
 * lists stay empty and nothing is pinned.
 */
#include "bench/agent_bench/Cores.h"

#include "bench/common/CpuPinning.h"

namespace harlune::bench {

std::string CoreSplit::Describe() const {
  if (server.empty()) return "not pinned (fewer than four cores)";
  return "servers pinned to " + DescribeCpus(server) + ", client to " + DescribeCpus(client);
}

CoreSplit SplitCores(std::size_t serverCores) {
  const std::vector<int> available = AllowedCpus();
  CoreSplit split;
  if (available.size() < 4) return split;
  // With six CPUs and serverCores 2, the servers get the first two and the client the other four;
  // serverCores must not exceed the count.
  split.server.assign(available.begin(), available.begin() + static_cast<std::ptrdiff_t>(serverCores));
  split.client.assign(available.begin() + static_cast<std::ptrdiff_t>(serverCores), available.end());
  return split;
}

}  // namespace harlune::bench
