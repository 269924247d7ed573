#pragma once
// The agent beside its floor: rounds in which the same client measures both, each measure on
// the two back to back and the order switching every round, so that a change in the
// machine's load touches both alike. Each figure is the median of the rounds with their
// lowest and highest value; a ratio is taken per round.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/agent_bench/ServerProcess.h"

namespace harlune::bench {

struct Target {
  std::string name;
  uint16_t port;
  const ServerProcess* process;
};

struct RoundOptions {
  std::size_t rounds = 9;
  std::size_t senders = 16;
  std::size_t keptPerSender = 3000;  // commands per sender and batch, kept connections
  std::size_t newPerSender = 1000;   // the same, a new connection each
  std::size_t latencyCount = 2000;   // one sender, one command after another
};

// Measures both targets and prints the table with the goals.
void MeasureAgainstFloor(const Target& agent, const Target& floor, const RoundOptions& options);

}  // namespace harlune::bench
