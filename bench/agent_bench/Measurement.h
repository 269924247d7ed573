#pragma once
// The measured figures of one benchmark run. Messaging and raw TCP are measured in
// alternating batches, so that a change in the machine's load during the run touches both.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace harlune::bench {

struct LatencyFigures {
  double p50Us = 0;
  double p99Us = 0;
  std::size_t failures = 0;
};

struct RateFigures {
  std::size_t senders = 0;
  double messagingPerSecond = 0;
  double rawPerSecond = 0;
  std::size_t failures = 0;
};

struct Figures {
  LatencyFigures heartbeat;
  LatencyFigures echo;          // asio client with its own I/O thread, like the sender
  LatencyFigures blockingEcho;  // blocking client, for reference
  std::vector<RateFigures> rates;
};

// Heartbeats to 127.0.0.1:port against an echo server in this process.
Figures Measure(const std::string& port, std::size_t sequentialCount, std::size_t concurrentCount,
                const std::vector<std::size_t>& senderCounts);
void PrintFigures(const Figures& figures);

}  // namespace harlune::bench
