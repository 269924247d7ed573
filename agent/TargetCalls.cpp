/*
 * Runs file system calls that may hang on detached helper threads, and lets checks wait for them
 * with limits based on progress. RunErased, under the shared mutex, refuses a group that has an
 * abandoned call. Otherwise it joins the call already under way for the target, or registers a new
 * one and hands it to an idle helper through the queue or to a new thread. ServeCalls runs the
 * work unlocked, publishes the result, removes the call from underWay and wakes the waiters, then
 * lingers as an idle helper. Every helper holds Shared through a shared_ptr, so it outlives the
 * TargetCalls object.
 */
#include "agent/TargetCalls.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace harlune::agent {

namespace {

// Helpers that wait for the next call; more than these end when their call does.
constexpr std::size_t kMaxIdleHelpers = 4;
constexpr std::chrono::seconds kIdleHelperLife{30};

}  // namespace

struct TargetCalls::Call {
  std::string target;
  std::string group;
  std::function<std::any(CallProgress&)> work;
  CallProgress progress;
  std::any value;
  std::exception_ptr error;
  bool done = false;
  bool abandoned = false;  // the check that started it gave up: it counts as stuck
};

struct TargetCalls::Shared {
  std::mutex lock;
  std::condition_variable callEnded;
  std::condition_variable callQueued;
  // One entry per target with a call under way; an entry stays until its work returns, even after
  // the call was abandoned.
  std::unordered_map<std::string, std::shared_ptr<Call>> underWay;
  std::deque<std::shared_ptr<Call>> queued;
  std::size_t idleHelpers = 0;
  // Counts abandoned calls still under way. The check that gives up raises it, and the helper
  // lowers it when the work returns.
  std::size_t stuck = 0;
  bool closed = false;
};

TargetCalls::TargetCalls(TargetCallLimits limits) : limits_(limits), shared_(std::make_shared<Shared>()) {}

TargetCalls::~TargetCalls() {
  {
    std::lock_guard guard(shared_->lock);
    shared_->closed = true;
  }
  // Waking idle helpers lets them see closed and end; busy helpers end after their current call.
  shared_->callQueued.notify_all();
}

TargetCalls& TargetCalls::Agent() {
  static TargetCalls calls;
  return calls;
}

std::size_t TargetCalls::StuckCalls() const {
  std::lock_guard guard(shared_->lock);
  return shared_->stuck;
}

std::string TargetCalls::RefusalText(TargetCallRefusal refusal, const std::string& what) const {
  if (refusal == TargetCallRefusal::Stuck) return "Error: Unable to query " + what + ": its file system has not answered an earlier call";
  return "Error: Unable to query " + what + ": " + std::to_string(limits_.maxCalls) +
         " calls to other drives and folders are under way";
}

TargetCalls::Outcome TargetCalls::RunErased(const std::string& target, const std::string& group,
                                            std::function<std::any(CallProgress&)> work) {
  Shared& shared = *shared_;
  std::unique_lock guard(shared.lock);
  // A call of the group that has not got on since it started may be stuck: then a check of
  // another target of the group does not wait the whole stall limit for a call of its own.
  bool groupWaiting = false;
  for (const auto& [name, other] : shared.underWay) {
    if (other->group != group) continue;
    // An abandoned call refuses the whole group at once, before any new call is registered.
    if (other->abandoned) return {{}, TargetCallRefusal::Stuck};
    groupWaiting = groupWaiting || other->progress.Ticks() == 0;
  }
  std::shared_ptr<Call> call;
  bool started = false;
  if (const auto found = shared.underWay.find(target); found != shared.underWay.end()) {
    call = found->second;
  } else {
    if (shared.underWay.size() >= limits_.maxCalls) return {{}, TargetCallRefusal::TooManyCalls};
    call = std::make_shared<Call>();
    call->target = target;
    call->group = group;
    call->work = std::move(work);
    shared.underWay.emplace(target, call);
    // A call is queued only when idle helpers outnumber queued calls, so each queued call has a
    // helper to take it; otherwise a new detached thread serves it.
    if (shared.idleHelpers > shared.queued.size()) {
      shared.queued.push_back(call);
      shared.callQueued.notify_one();
    } else {
      try {
        std::thread(ServeCalls, shared_, call).detach();
      } catch (...) {
        // When no thread can be created, the entry is removed again so the target is not left
        // under way with no helper, and the exception passes on.
        shared.underWay.erase(target);
        throw;
      }
    }
    started = true;
  }

  // With the default limits, a new call waits 5000 ms per window without progress. A joining
  // check, or a new call while another call of its group has no tick yet, waits 250 ms.
  const std::chrono::milliseconds limit = started && !groupWaiting ? limits_.stall : limits_.join;
  uint64_t ticks = call->progress.Ticks();
  while (!shared.callEnded.wait_for(guard, limit, [&call] { return call->done; })) {
    const uint64_t now = call->progress.Ticks();
    // Any tick within a window starts a new window, so a call that keeps ticking is waited for
    // without bound. Only the check that started the call marks it abandoned; a joining check just
    // gives up.
    if (now == ticks) {
      if (started) {
        call->abandoned = true;
        ++shared.stuck;
      }
      return {{}, TargetCallRefusal::Stuck};
    }
    ticks = now;
  }
  if (call->error) std::rethrow_exception(call->error);
  return {call->value, std::nullopt};
}

void TargetCalls::ServeCalls(const std::shared_ptr<Shared>& shared, std::shared_ptr<Call> call) {
  std::unique_lock guard(shared->lock);
  for (;;) {
    guard.unlock();
    std::any value;
    std::exception_ptr error;
    try {
      value = call->work(call->progress);
    } catch (...) {
      error = std::current_exception();
    }
    guard.lock();
    call->value = std::move(value);
    call->error = error;
    call->done = true;
    // Erases the entry only while it still holds this call, leaving any other Call under the same
    // target untouched.
    if (const auto found = shared->underWay.find(call->target); found != shared->underWay.end() && found->second == call) {
      shared->underWay.erase(found);
    }
    if (call->abandoned) --shared->stuck;
    shared->callEnded.notify_all();
    call.reset();

    // Once closed, or with four helpers already idle, the thread ends instead of waiting for more
    // calls.
    if (shared->closed || shared->idleHelpers >= kMaxIdleHelpers) return;
    ++shared->idleHelpers;
    shared->callQueued.wait_for(guard, kIdleHelperLife, [&shared] { return shared->closed || !shared->queued.empty(); });
    --shared->idleHelpers;
    // If the 30 s wait ends with nothing queued, whether by timeout or by closing, the thread
    // ends.
    if (shared->queued.empty()) return;
    call = std::move(shared->queued.front());
    shared->queued.pop_front();
  }
}

}  // namespace harlune::agent
