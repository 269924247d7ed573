#pragma once
// File system calls that may block for ever (a hung network share, a mount whose server never
// answers) run on helper threads of their own, one call per target (a drive, a folder) at a time,
// so that a check stuck on one target holds up no worker that other checks need. Each target
// lies on a group (the mount it is on), which hangs as a whole:
//  - the check that started a target's call waits for it while it makes progress, and gives up
//    once it has made none for the stall limit (the join limit when another call of its group
//    that had not got on yet was under way); the call is then stuck, and every further check of
//    a target of that group answers at once until it ends;
//  - a further check of a target whose call is under way waits for that call's answer while it
//    makes progress, at most the join limit without any;
//  - calls under way are bounded in number (those waited for, at most one per worker of the
//    checks, and the stuck ones); beyond that a check of a new target answers at once.
// A stuck helper thread cannot be freed (the kernel call holds it); it ends when its call
// returns, and the process's end takes it with it.

#include <any>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace harlune::agent {

// Told by a call each time it gets on (for instance once per directory entry).
class CallProgress {
 public:
  void Tick() noexcept { ticks_.fetch_add(1, std::memory_order_relaxed); }
  uint64_t Ticks() const noexcept { return ticks_.load(std::memory_order_relaxed); }

 private:
  std::atomic<uint64_t> ticks_{0};
};

struct TargetCallLimits {
  std::chrono::milliseconds stall{5000};
  std::chrono::milliseconds join{250};
  std::size_t maxCalls = 32;
};

// Why a check got no answer from its target.
enum class TargetCallRefusal {
  Stuck,        // a call of this target's group is stuck (or made no progress while this check waited)
  TooManyCalls  // as many calls as allowed are under way on other targets
};

class TargetCalls {
 public:
  explicit TargetCalls(TargetCallLimits limits = {});
  // Does not wait for helpers still under way; they end on their own.
  ~TargetCalls();
  TargetCalls(const TargetCalls&) = delete;
  TargetCalls& operator=(const TargetCalls&) = delete;

  // Runs call(progress) for target, which lies on group, on a helper thread and waits for it as
  // above. The call's
  // value (or the error it raised, raised here again) when it ended in time; else the refusal.
  // Calls of one target must give values of one type.
  template <class Value>
  std::pair<std::optional<Value>, std::optional<TargetCallRefusal>> Run(
      const std::string& target, const std::string& group, std::function<Value(CallProgress&)> call) {
    auto outcome = RunErased(target, group, [call = std::move(call)](CallProgress& progress) -> std::any {
      return call(progress);
    });
    if (outcome.refusal) return {std::nullopt, outcome.refusal};
    return {std::any_cast<Value>(std::move(outcome.value)), std::nullopt};
  }

  // Calls under way that no check waits for any more.
  std::size_t StuckCalls() const;
  // The log line of a check that got no answer from what (for instance "the folder /srv").
  std::string RefusalText(TargetCallRefusal refusal, const std::string& what) const;

  // The agent's own.
  static TargetCalls& Agent();

 private:
  struct Outcome {
    std::any value;
    std::optional<TargetCallRefusal> refusal;
  };
  struct Shared;
  struct Call;
  Outcome RunErased(const std::string& target, const std::string& group, std::function<std::any(CallProgress&)> call);
  // A helper thread: runs its call, then queued ones, and ends after a while without one.
  static void ServeCalls(const std::shared_ptr<Shared>& shared, std::shared_ptr<Call> call);

  const TargetCallLimits limits_;
  std::shared_ptr<Shared> shared_;  // also held by the helper threads
};

}  // namespace harlune::agent
