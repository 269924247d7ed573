// Calls that block for ever, stood in for by calls that wait on a gate the test opens.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "agent/TargetCalls.h"

namespace harlune::agent::testing {
namespace {

using namespace std::chrono_literals;
using Answer = std::pair<std::optional<int>, std::optional<TargetCallRefusal>>;

// Blocks the calls that pass it until it is opened.
class Gate {
 public:
  void Pass() {
    std::unique_lock guard(lock_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(guard, [this] { return open_; });
  }
  void Open() {
    std::lock_guard guard(lock_);
    open_ = true;
    changed_.notify_all();
  }
  void AwaitWaiting(int count) {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return waiting_ >= count; });
  }
 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool open_ = false;
};

// A check that answers "at once" must not have waited anything like the join limit, which is long
// so that a loaded machine cannot make a check that waited look like one that did not.
constexpr TargetCallLimits kLimits{.stall = 500ms, .join = 60s, .maxCalls = 2};
constexpr auto kAtOnce = 10s;

std::function<int(CallProgress&)> Blocked(Gate& gate, int value) {
  return [&gate, value](CallProgress&) {
    gate.Pass();
    return value;
  };
}

std::function<int(CallProgress&)> Quick(int value) {
  return [value](CallProgress&) { return value; };
}

template <class Work>
auto Elapsed(Work work) {
  const auto start = std::chrono::steady_clock::now();
  auto result = work();
  return std::make_pair(result, std::chrono::steady_clock::now() - start);
}

TEST(TargetCalls, AStuckTargetAnswersAtOnceAndHoldsUpNoOtherTarget) {
  TargetCalls calls(kLimits);
  Gate hung;
  const std::string mount = "mount /mnt/h";
  // The first check of the hung target waits the stall limit, then gives up.
  const auto [first, firstTook] = Elapsed([&] { return calls.Run<int>("folder /mnt/h/a", mount, Blocked(hung, 1)); });
  EXPECT_EQ(first, (Answer{std::nullopt, TargetCallRefusal::Stuck}));
  EXPECT_GE(firstTook, kLimits.stall);
  EXPECT_EQ(calls.StuckCalls(), 1U);
  // Further checks of it, and of other targets on the same mount, answer at once; no call is made.
  int ran = 0;
  for (const char* target : {"folder /mnt/h/a", "folder /mnt/h/a", "folder /mnt/h/b"}) {
    const auto [again, took] = Elapsed([&] { return calls.Run<int>(target, mount, [&ran](CallProgress&) { return ++ran; }); });
    EXPECT_EQ(again, (Answer{std::nullopt, TargetCallRefusal::Stuck})) << target;
    EXPECT_LT(took, kAtOnce);
  }
  EXPECT_EQ(ran, 0);
  // Other mounts answer as usual.
  EXPECT_EQ(calls.Run<int>("folder /srv", "mount /", Quick(3)), (Answer{3, std::nullopt}));
  // Once the call returns, the mount is asked again.
  hung.Open();
  while (calls.StuckCalls() != 0) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(calls.Run<int>("folder /mnt/h/b", mount, Quick(4)), (Answer{4, std::nullopt}));
  EXPECT_EQ(calls.RefusalText(TargetCallRefusal::Stuck, "the folder /mnt/h/b"),
            "Error: Unable to query the folder /mnt/h/b: its file system has not answered an earlier call");
}

// A long stall limit, so that a check that waited it would not be over before the test.
constexpr TargetCallLimits kMountLimits{.stall = 60s, .join = 300ms, .maxCalls = 8};

TEST(TargetCalls, AnotherTargetOfAMountWhoseCallHasNotGotOnWaitsOnlyTheJoinLimit) {
  for (const bool firstGetsOn : {false, true}) {
    TargetCalls calls(kMountLimits);
    std::atomic<bool> release{false};
    std::promise<void> started;
    auto first = std::async(std::launch::async, [&] {
      return calls.Run<int>("folder /mnt/h/a", "mount /mnt/h", [&](CallProgress& progress) {
        if (firstGetsOn) progress.Tick();
        started.set_value();
        while (!release) {
          if (firstGetsOn) progress.Tick();
          std::this_thread::sleep_for(5ms);
        }
        return 1;
      });
    });
    started.get_future().wait();
    // The second target's own call takes a while without any progress.
    const auto [second, took] = Elapsed([&] {
      return calls.Run<int>("folder /mnt/h/b", "mount /mnt/h", [](CallProgress&) {
        std::this_thread::sleep_for(3 * kMountLimits.join);
        return 2;
      });
    });
    if (firstGetsOn) {
      EXPECT_EQ(second, (Answer{2, std::nullopt}));  // a mount that gets on: the call is waited for
    } else {
      EXPECT_EQ(second, (Answer{std::nullopt, TargetCallRefusal::Stuck}));  // the mount looks hung
      EXPECT_GE(took, kMountLimits.join);
      EXPECT_LT(took, kAtOnce);
    }
    release = true;
    EXPECT_EQ(first.get(), (Answer{1, std::nullopt})) << firstGetsOn;
    while (calls.StuckCalls() != 0) std::this_thread::sleep_for(1ms);
  }
}

TEST(TargetCalls, ChecksArrivingTogetherShareOneCallAndItsAnswer) {
  TargetCalls calls(kLimits);
  std::atomic<bool> release{false};
  std::promise<void> started;
  auto first = std::async(std::launch::async, [&] {
    return calls.Run<int>("folder /srv", "folder /srv", [&](CallProgress& progress) {
      started.set_value();
      while (!release) {  // a walk that gets on
        progress.Tick();
        std::this_thread::sleep_for(5ms);
      }
      return 7;
    });
  });
  started.get_future().wait();
  // A second check of the target waits for the call under way; it never runs a call of its own.
  auto second = std::async(std::launch::async, [&] {
    return calls.Run<int>("folder /srv", "folder /srv", [](CallProgress&) -> int { throw std::logic_error("ran twice"); });
  });
  std::this_thread::sleep_for(100ms);  // the second check is waiting by now
  release = true;
  EXPECT_EQ(first.get(), (Answer{7, std::nullopt}));
  EXPECT_EQ(second.get(), (Answer{7, std::nullopt}));
}

TEST(TargetCalls, ACallThatGetsOnIsWaitedForPastTheStallLimit) {
  TargetCalls calls(kLimits);
  const auto [answer, took] = Elapsed([&] {
    return calls.Run<int>("folder /big", "folder /big", [](CallProgress& progress) {
      for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(kLimits.stall / 20);
        progress.Tick();
      }
      return 9;
    });
  });
  EXPECT_EQ(answer, (Answer{9, std::nullopt}));
  EXPECT_GT(took, 2 * kLimits.stall);
}

TEST(TargetCalls, CallsUnderWayAreBoundedInNumber) {
  TargetCalls calls(kLimits);
  Gate hung;
  for (const char* target : {"drive /mnt/h", "drive /mnt/i"}) {
    EXPECT_EQ(calls.Run<int>(target, target, Blocked(hung, 1)), (Answer{std::nullopt, TargetCallRefusal::Stuck}));
  }
  // A third target gets no thread: it answers at once.
  int ran = 0;
  const auto [third, took] = Elapsed([&] {
    return calls.Run<int>("drive /mnt/j", "drive /mnt/j", [&ran](CallProgress&) { return ++ran; });
  });
  EXPECT_EQ(third, (Answer{std::nullopt, TargetCallRefusal::TooManyCalls}));
  EXPECT_LT(took, kAtOnce);
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(calls.RefusalText(TargetCallRefusal::TooManyCalls, "the drive /mnt/j"),
            "Error: Unable to query the drive /mnt/j: 2 calls to other drives and folders are under way");
  hung.Open();
  while (calls.StuckCalls() != 0) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(calls.Run<int>("drive /mnt/j", "drive /mnt/j", Quick(5)), (Answer{5, std::nullopt}));
}

TEST(TargetCalls, AnErrorOfTheCallIsRaisedToEveryCheckThatWaitedForIt) {
  TargetCalls calls(kLimits);
  EXPECT_THROW(calls.Run<int>("folder /bad", "folder /bad", [](CallProgress&) -> int { throw std::runtime_error("EIO"); }),
               std::runtime_error);
  EXPECT_EQ(calls.Run<int>("folder /bad", "folder /bad", Quick(6)), (Answer{6, std::nullopt}));
}

}  // namespace
}  // namespace harlune::agent::testing
