#pragma once
// The event loop of one listener I/O thread, over epoll with nothing in between: the sockets
// it watches (level-triggered), work posted from other threads (woken through an eventfd),
// and a few one-shot timers. Run by one thread; Post is the only call other threads make.
//
// A watcher that closes during a round of events may still have an event of that round to
// come: KeepForRound holds it alive until the round is over, and a closed watcher ignores
// what it is told.

#include <sys/epoll.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/messaging/CoarseClock.h"

namespace harlune::messaging {

class PollLoop {
 public:
  // Timers wait tens of milliseconds or more: the kernel's tick is precise enough.
  using Clock = CoarseClock;

  class Watcher {
   public:
    virtual void OnReady(uint32_t events) = 0;

   protected:
    ~Watcher() = default;
  };

  PollLoop();
  ~PollLoop();
  PollLoop(const PollLoop&) = delete;
  PollLoop& operator=(const PollLoop&) = delete;

  // On the loop's thread (or before it runs). Raise std::system_error when epoll refuses.
  void Watch(int fd, uint32_t events, Watcher& watcher);
  void Change(int fd, uint32_t events, Watcher& watcher);
  void Unwatch(int fd);
  void After(std::chrono::milliseconds delay, std::function<void()> work);
  void CancelTimers() { timers_.clear(); }
  void KeepForRound(std::shared_ptr<void> owner) { kept_.push_back(std::move(owner)); }

  // Any thread: runs work on the loop's thread.
  void Post(std::function<void()> work);
  // Any thread: the loop ends once the work posted before it is done.
  void Finish();
  // Runs rounds of events, timers and posted work until Finish.
  void Run();

 private:
  struct Timer {
    Clock::time_point due;
    std::function<void()> work;
  };

  int TimeoutMs(Clock::time_point now) const;
  void RunDueTimers(Clock::time_point now);
  // The posted work taken in one go; false when there was none.
  bool RunPosted();
  void Wake();

  int epoll_;
  int wake_;  // eventfd
  std::vector<Timer> timers_;
  std::vector<std::shared_ptr<void>> kept_;
  std::mutex postedMutex_;
  std::vector<std::function<void()>> posted_;
  std::atomic<bool> hasPosted_{false};  // spares the lock in the rounds nothing was posted in
  std::atomic<bool> finishing_{false};
};

}  // namespace harlune::messaging
