#pragma once
// Keeps a benchmark's client and its server (or its floor) off each other's CPUs: with four or
// more CPUs allowed, the client gets two of them and the server two others; with fewer, nothing
// is pinned and the scheduler places both.

#include <string>
#include <vector>

namespace harlune::bench {

struct TCpuPlan {
  std::vector<int> Client;  // empty: not pinned
  std::vector<int> Server;
};

// The CPUs this process may run on, in ascending order.
std::vector<int> AllowedCpus();

// The plan over the CPUs this process may run on.
TCpuPlan PlanCpus();

// Pins the calling thread, and so every thread it starts afterwards, to the CPUs; nothing for an
// empty set. Call it at the start of main to pin the whole process.
void PinCurrentThread(const std::vector<int>& cpus);

// "CPUs 0,1", or "any of 3 CPUs (not pinned)" for an empty set.
std::string DescribeCpus(const std::vector<int>& cpus);

}  // namespace harlune::bench
