/*
 * Runs a single-threaded event loop over epoll, with an eventfd for wake-ups. Each round waits for
 * ready descriptors and calls their watchers, runs due timers, then runs work posted from other
 * threads, and finally drops the objects kept for the round. Watch, Change, Unwatch and After are
 * for the loop's thread; Post and Finish may come from others. Finish ends Run only at a round
 * that ran no posted work and finds none queued.
 */
#include "platform/messaging/PollLoop.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace harlune::messaging {

namespace {

// Ready descriptors beyond 64 are reported again in the next round when they are watched
// level-triggered.
constexpr int kEventsPerRound = 64;

[[noreturn]] void ThrowErrno(const char* what) { throw std::system_error(errno, std::system_category(), what); }

void Control(int epoll, int op, int fd, uint32_t events, void* data) {
  epoll_event event{};
  event.events = events;
  event.data.ptr = data;
  if (epoll_ctl(epoll, op, fd, &event) != 0) ThrowErrno("epoll_ctl");
}

}  // namespace

// On failure, errno is saved before close can change it, and whichever descriptor did open is
// closed, since the destructor does not run after a throwing constructor.
PollLoop::PollLoop() : epoll_(epoll_create1(EPOLL_CLOEXEC)), wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (epoll_ < 0 || wake_ < 0) {
    const int error = errno;
    if (epoll_ >= 0) close(epoll_);
    if (wake_ >= 0) close(wake_);
    throw std::system_error(error, std::system_category(), "epoll");
  }
  // The eventfd is registered with a null pointer, by which Run tells wake-ups apart from
  // watchers.
  Control(epoll_, EPOLL_CTL_ADD, wake_, EPOLLIN, nullptr);
}

PollLoop::~PollLoop() {
  close(wake_);
  close(epoll_);
}

void PollLoop::Watch(int fd, uint32_t events, Watcher& watcher) { Control(epoll_, EPOLL_CTL_ADD, fd, events, &watcher); }

void PollLoop::Change(int fd, uint32_t events, Watcher& watcher) {
  Control(epoll_, EPOLL_CTL_MOD, fd, events, &watcher);
}

// Before the descriptor is closed: a child process between fork and exec may hold a copy of
// it, and the registration would outlive the close.
void PollLoop::Unwatch(int fd) { epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr); }

void PollLoop::After(std::chrono::milliseconds delay, std::function<void()> work) {
  // Timers sit in an unordered vector: adding one is constant time, while finding the next due is
  // linear.
  timers_.push_back({Clock::now() + delay, std::move(work)});
}

void PollLoop::Post(std::function<void()> work) {
  bool first = false;
  {
    std::lock_guard lock(postedMutex_);
    // Only a post into an empty queue writes the eventfd; later posts find the loop already woken
    // and due to drain the queue.
    first = posted_.empty();
    posted_.push_back(std::move(work));
    // Stored under the lock with release order, so RunPosted can skip the mutex in rounds with
    // nothing posted.
    hasPosted_.store(true, std::memory_order_release);
  }
  if (first) Wake();
}

void PollLoop::Finish() {
  finishing_ = true;
  Wake();
}

void PollLoop::Wake() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);  // full only when already woken
}

int PollLoop::TimeoutMs(Clock::time_point now) const {
  if (timers_.empty()) return -1;
  const auto due = std::min_element(timers_.begin(), timers_.end(),
                                    [](const Timer& a, const Timer& b) { return a.due < b.due; })
                       ->due;
  // Rounded up so the loop does not wake just before a timer is due: with 2.3 ms left it waits 3
  // ms. Overdue timers give 0, and the wait is capped at 60 s.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, 60'000));
}

void PollLoop::RunDueTimers(Clock::time_point now) {
  // Due timers are moved out before any of them runs, so a timer that arms another inside its
  // work, as the sweep does, does not run it in the same round.
  if (std::none_of(timers_.begin(), timers_.end(), [now](const Timer& t) { return t.due <= now; })) return;
  std::vector<Timer> due;
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->due <= now) {
      due.push_back(std::move(*it));
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& timer : due) timer.work();
}

bool PollLoop::RunPosted() {
  if (!hasPosted_.load(std::memory_order_acquire)) return false;
  std::vector<std::function<void()>> work;
  {
    std::lock_guard lock(postedMutex_);
    // Swapped out under the lock and run without it, so posted work may Post again without
    // deadlock; such work runs next round.
    work.swap(posted_);
    hasPosted_.store(false, std::memory_order_relaxed);
  }
  for (auto& w : work) w();
  return !work.empty();
}

void PollLoop::Run() {
  epoll_event ready[kEventsPerRound];
  for (;;) {
    const int n = epoll_wait(epoll_, ready, kEventsPerRound, TimeoutMs(Clock::now()));
    // On EINTR n is -1, so the loop skips the event handling and goes on to timers and posted
    // work.
    if (n < 0 && errno != EINTR) ThrowErrno("epoll_wait");
    for (int i = 0; i < n; ++i) {
      if (ready[i].data.ptr == nullptr) {
        uint64_t count = 0;
        // Reading resets the eventfd counter, so the next Wake's write makes it readable again.
        [[maybe_unused]] const ssize_t got = read(wake_, &count, sizeof count);
        continue;
      }
      static_cast<Watcher*>(ready[i].data.ptr)->OnReady(ready[i].events);
    }
    RunDueTimers(Clock::now());
    const bool ranPosted = RunPosted();
    // Objects kept for the round are released only after all of its events, timers and posted work
    // have run.
    kept_.clear();
    // A round that ran posted work goes around again, since that work may have posted more; the
    // check under the lock catches work posted after the swap.
    if (finishing_ && !ranPosted) {
      std::lock_guard lock(postedMutex_);
      if (posted_.empty()) return;
    }
  }
}

}  // namespace harlune::messaging
