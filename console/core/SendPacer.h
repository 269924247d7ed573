#pragma once
// The pacing of job sends: at most one send to the same agent each pause, so no agent gets a burst,
// while the jobs of other agents go out in between. Each agent's jobs leave in the order they were
// queued; of the agents free at the same moment, the one queued first goes first. The time is
// given by the caller, so the rule runs the same in tests.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

namespace harlune::core {

using TPaceClock = std::chrono::steady_clock;

// The pacing rule: an agent last sent to at lastSend (none: never) may take the next send at the
// moment this returns (now when it may at once).
TPaceClock::time_point NextSendAllowed(std::optional<TPaceClock::time_point> lastSend, TPaceClock::time_point now,
                                       std::chrono::milliseconds pause);

struct TPacedJob {
  int32_t JobId = -1;
  std::size_t Position = 0;  // where the pass found it in the cached list
};

class TSendPacer {
 public:
  explicit TSendPacer(std::chrono::milliseconds pause) : Pause(pause) {}

  // Queues a job for the agent (the host its command goes to).
  void Queue(const std::string& agent, TPacedJob job, TPaceClock::time_point now);
  // The queued job that may go at now, counted as sent to its agent at now; none when every agent
  // with queued jobs is still within its pause.
  std::optional<TPacedJob> TakeReady(TPaceClock::time_point now);
  // When the next queued job may go; none when nothing is queued.
  std::optional<TPaceClock::time_point> NextReadyAt() const;
  bool Empty() const { return Ready.empty(); }
  // Drops what is queued (the sends already made keep pacing their agents).
  void Clear();
  // Forgets the agents whose pause has run out and that have nothing queued, so the memory kept
  // follows the agents of the last pause only.
  void ForgetIdleAgents(TPaceClock::time_point now);

 private:
  struct TAgent {
    std::optional<TPaceClock::time_point> LastSend;
    std::deque<TPacedJob> Jobs;
  };
  struct TTurn {
    TPaceClock::time_point At;
    uint64_t Order;  // first queued first among agents free at the same moment
    std::string Agent;
    bool operator>(const TTurn& other) const { return At != other.At ? At > other.At : Order > other.Order; }
  };

  const std::chrono::milliseconds Pause;
  std::unordered_map<std::string, TAgent> Agents;
  // One turn per agent with queued jobs: when it may take its next send.
  std::priority_queue<TTurn, std::vector<TTurn>, std::greater<>> Ready;
  uint64_t NextOrder = 0;
};

}  // namespace harlune::core
