#pragma once
// The agent's command lanes. Every command runs on the lane its table row names, and each lane
// has workers of its own, so a lane that is full never delays another:
//  - Control: heartbeat, version, logging on and off, shut down; never waits behind a check.
//  - Quick: checks that only read this PC's own state (disk, file, memory, processor, uptime).
//  - Slow: checks that wait on the network or on a tool (ping, website, service, hotfix,
//    process, folder size); at most a bounded number of them run at once.
// Work beyond a lane's workers waits in that lane's queue, in arrival order.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace harlune::agent {

// Connection: not a lane but the connection's own I/O thread, at once, for the heartbeat alone,
// whose handler never blocks; it then costs no hand-over to a worker and back.
enum class CommandLane { Connection, Control, Quick, Slow };

struct LaneWorkers {
  std::size_t control = 2;
  std::size_t quick = 4;
  std::size_t slow = 16;
};

class CommandLanes {
 public:
  explicit CommandLanes(LaneWorkers workers = {});
  // Closes and waits for the work under way.
  ~CommandLanes();
  CommandLanes(const CommandLanes&) = delete;
  CommandLanes& operator=(const CommandLanes&) = delete;

  // Queues work on the lane and returns at once. After Close the work is dropped unrun.
  void Run(CommandLane lane, std::function<void()> work);
  // Drops the work not yet started, takes no more, and waits for the work under way, at most
  // limit when one is given. True when none is left running.
  bool Close(std::optional<std::chrono::milliseconds> limit = std::nullopt);

 private:
  class Lane;
  std::unique_ptr<Lane> control_;
  std::unique_ptr<Lane> quick_;
  std::unique_ptr<Lane> slow_;
  Lane& LaneOf(CommandLane lane);
};

}  // namespace harlune::agent
