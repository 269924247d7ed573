/*
 * Runs queued work on three fixed pools of threads, each a Lane with a mutex-guarded queue and two
 * condition variables: workArrived_ wakes a worker, workEnded_ wakes whoever waits for idle.
 * CommandLanes maps Connection and Control onto the control pool and hands work over. Close first
 * closes every lane, which drops its queue and wakes all workers, then waits for each to go idle
 * against one shared deadline. Destroying a Lane closes it and joins its threads, so no worker
 * outlives the queue it reads.
 */
#include "agent/CommandLanes.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace harlune::agent {

// One lane: a queue and a fixed number of worker threads taking from it.
class CommandLanes::Lane {
 public:
  explicit Lane(std::size_t workers) {
    // At least one worker is started even when zero is asked for, so queued work always has a
    // thread to run it.
    for (std::size_t i = 0; i < std::max<std::size_t>(workers, 1); ++i) threads_.emplace_back([this] { Serve(); });
  }
  ~Lane() {
    Close();
    for (auto& thread : threads_) thread.join();
  }
  Lane(const Lane&) = delete;
  Lane& operator=(const Lane&) = delete;

  void Run(std::function<void()> work) {
    {
      std::lock_guard guard(lock_);
      // Work arriving after Close is dropped unrun.
      if (closed_) return;
      queue_.push_back(std::move(work));
    }
    workArrived_.notify_one();
  }

  void Close() {
    std::deque<std::function<void()>> dropped;
    {
      std::lock_guard guard(lock_);
      closed_ = true;
      // Swapping the queue out lets the dropped work be destroyed after the lock is released, so
      // destructors of captured state never run under lock_.
      dropped.swap(queue_);
    }
    workArrived_.notify_all();
    // The dropped work is destroyed here, outside the lock.
  }

  // Waits until nothing runs, until the deadline when one is given; true when nothing does.
  bool WaitUntilIdle(std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::unique_lock guard(lock_);
    const auto idle = [this] { return running_ == 0; };
    if (!deadline) {
      workEnded_.wait(guard, idle);
      return true;
    }
    return workEnded_.wait_until(guard, *deadline, idle);
  }

 private:
  void Serve() {
    std::unique_lock guard(lock_);
    for (;;) {
      workArrived_.wait(guard, [this] { return closed_ || !queue_.empty(); });
      // Close empties the queue and Run refuses work once closed, so an empty queue after the wait
      // can only mean the lane is closed.
      if (queue_.empty()) return;  // closed
      std::function<void()> work = std::move(queue_.front());
      queue_.pop_front();
      ++running_;
      // The lock is released while work runs, so Run and the other workers are not held up by it.
      guard.unlock();
      work();
      // The work is destroyed before running_ drops, so once WaitUntilIdle returns true the
      // captured state of finished work is gone as well.
      work = nullptr;
      guard.lock();
      --running_;
      workEnded_.notify_all();
    }
  }

  std::mutex lock_;
  std::condition_variable workArrived_;
  std::condition_variable workEnded_;
  std::deque<std::function<void()>> queue_;
  std::size_t running_ = 0;
  bool closed_ = false;
  std::vector<std::thread> threads_;
};

CommandLanes::CommandLanes(LaneWorkers workers)
    : control_(std::make_unique<Lane>(workers.control)),
      quick_(std::make_unique<Lane>(workers.quick)),
      slow_(std::make_unique<Lane>(workers.slow)) {}

// Destroying the pointers runs each Lane's destructor in turn, slow, quick, then control, and each
// one closes its lane and joins its workers.
CommandLanes::~CommandLanes() = default;

CommandLanes::Lane& CommandLanes::LaneOf(CommandLane lane) {
  switch (lane) {
    // Connection falls through to the control pool.
    case CommandLane::Connection:  // run here only when it was not registered inline
    case CommandLane::Control:
      return *control_;
    case CommandLane::Quick:
      return *quick_;
    case CommandLane::Slow:
      break;
  }
  return *slow_;
}

void CommandLanes::Run(CommandLane lane, std::function<void()> work) { LaneOf(lane).Run(std::move(work)); }

bool CommandLanes::Close(std::optional<std::chrono::milliseconds> limit) {
  for (Lane* lane : {control_.get(), quick_.get(), slow_.get()}) lane->Close();
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (limit) deadline = std::chrono::steady_clock::now() + *limit;
  bool idle = true;
  // Every lane is waited for even after one has timed out; the && keeps idle false once any lane
  // is found still running. Once the deadline has passed, the later lanes only check running_
  // once.
  for (Lane* lane : {control_.get(), quick_.get(), slow_.get()}) idle = lane->WaitUntilIdle(deadline) && idle;
  return idle;
}

}  // namespace harlune::agent
