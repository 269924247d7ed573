/*
 * Checks that CommandLanes keeps its lanes apart, so a full Slow lane does not hold up Control or
 * Quick. It also checks that Close drops queued work and reports whether running work ended within
 * its limit. The fixture fills the single Slow worker with a job blocked on a shared future and
 * queues a second Slow job behind it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "agent/CommandLanes.h"

namespace harlune::agent::test {
namespace {

using std::chrono::milliseconds;

// One slow worker held by a blocked job, with a second slow job queued behind it.
class CommandLanesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lanes_.Run(CommandLane::Slow, [this] {
      started_.set_value();
      release_.wait();
    });
    lanes_.Run(CommandLane::Slow, [this] { ++queuedRan_; });
    // Waiting here ensures the blocked job holds the worker before a test runs, so the queued job
    // cannot have started.
    started_.get_future().wait();
  }
  void TearDown() override {
    Release();
    EXPECT_TRUE(lanes_.Close());
  }
  void Release() {
    // The exchange lets a test and TearDown both call Release while the promise is set only once;
    // a second set_value would throw.
    if (!released_.exchange(true)) releaser_.set_value();
  }

  std::promise<void> started_;
  std::promise<void> releaser_;
  std::shared_future<void> release_ = releaser_.get_future().share();
  std::atomic<bool> released_{false};
  std::atomic<int> queuedRan_{0};
  CommandLanes lanes_{LaneWorkers{1, 1, 1}};
};

TEST_F(CommandLanesTest, TheOtherLanesRunWhileTheSlowLaneIsFull) {
  for (const CommandLane lane : {CommandLane::Control, CommandLane::Quick}) {
    std::promise<void> ran;
    lanes_.Run(lane, [&ran] { ran.set_value(); });
    EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  }
  EXPECT_EQ(queuedRan_, 0);
}

TEST_F(CommandLanesTest, CloseDropsQueuedWorkAndGivesUpOnRunningWorkAtItsLimit) {
  // With no time allowed the blocked job is still running, so Close reports false. Work given
  // after closing never runs, and the queued job was dropped.
  EXPECT_FALSE(lanes_.Close(milliseconds(0)));
  std::atomic<bool> lateRan{false};
  lanes_.Run(CommandLane::Quick, [&lateRan] { lateRan = true; });
  Release();
  EXPECT_TRUE(lanes_.Close());
  EXPECT_EQ(queuedRan_, 0);
  EXPECT_FALSE(lateRan);
}

}  // namespace
}  // namespace harlune::agent::test
