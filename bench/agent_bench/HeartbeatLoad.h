#pragma once
// Heartbeats (command 13) through the messaging layer. A runner owns one sender (one
// connection) and keeps exactly one heartbeat in flight; it can run several batches.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/messaging/CommandMessage.h"
#include "platform/messaging/Sender.h"

namespace harlune::bench {

// A heartbeat job command as the console sends it: id 13 with all fourteen job keys.
messaging::CommandMessage HeartbeatCommand();
// The size on the wire of that command, for the raw echo baseline.
std::size_t HeartbeatFrameBytes();

// Sends heartbeats until one is answered; false when none was within the limit or alive()
// turned false.
bool WaitForHeartbeat(const std::string& host, const std::string& port, std::chrono::seconds limit,
                      const std::function<bool()>& alive);

class HeartbeatRunner {
 public:
  HeartbeatRunner(std::string host, std::string port);
  ~HeartbeatRunner();
  // Starts count heartbeats one after another (each completion sends the next) and returns;
  // round trips go to roundTrips when given. Wait() blocks until the batch is done.
  void Start(std::size_t count, std::vector<std::chrono::nanoseconds>* roundTrips);
  void Wait();
  std::size_t Answered() const { return answered_; }
  std::size_t Failures() const { return failures_; }

 private:
  void SendNext();
  void OnComplete(const messaging::Completion& completion);

  const std::string host_;
  const std::string port_;
  std::size_t remaining_ = 0;
  std::vector<std::chrono::nanoseconds>* roundTrips_ = nullptr;
  std::chrono::steady_clock::time_point sentAt_;
  std::size_t answered_ = 0;
  std::size_t failures_ = 0;
  struct Batch;
  std::unique_ptr<Batch> batch_;
  messaging::Sender sender_;  // last: it goes first, while what its completions touch still exists
};

}  // namespace harlune::bench
