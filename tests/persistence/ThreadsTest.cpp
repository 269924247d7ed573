// The notification thread's operations running against the main thread's job, result and
// notification operations on one interface.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "console/model/DateTime.h"
#include "tests/persistence/PersistenceFixture.h"

namespace harlune::testing {
namespace {

using model::THLJob;
using model::THLNotification;
using model::THLResult;
using model::THLUser;

using Threads = PersistenceTest;

TEST_F(Threads, NotificationRunAgainstJobAndResultHandling) {
  // Results are recounted every 50 rounds, so 150 rounds give three checks while the run is still
  // going.
  constexpr int kRounds = 150;
  THLJob job;
  job.Name = "Job 0";
  job.AgentId = 1;
  Dbi().AddJob(job);
  Dbi().LoadJobs();
  // The only job, so it is the first cached entry after LoadJobs.
  const int32_t jobId = Dbi().JobList.GetItem(0).Id;
  THLUser user;
  user.UserName = "mailee";
  Dbi().AddUser(user);
  const int userId = std::stoi(Raw().Single("SELECT Id FROM HLUsers"));

  std::atomic<bool> mainDone{false};
  std::atomic<int> sent{0};
  std::atomic<int> torn{0};
  std::string threadError;
  std::thread notifier([&] {
    try {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (std::chrono::steady_clock::now() < deadline) {
        // Read before loading, so notifications added just before mainDone was set are still seen.
        // The loop ends only on a pass that began after the main thread finished and found the
        // queue empty.
        const bool lastPass = mainDone.load();
        model::THLNotificationList queue;
        Dbi().LoadNotifications(queue);
        for (int32_t i = 0; i < queue.Count(); ++i) {
          THLJob copy;
          Dbi().GetJobFromList(queue.GetItem(i).JobId, copy);
          // The main thread writes Name "Job n" and RunEveryXMinutes n in one update, and each
          // notification is added after that round's update. A copy in which the two disagree
          // therefore mixes two stored versions.
          if (copy.Name != "Job " + std::to_string(copy.RunEveryXMinutes)) ++torn;
          THLUser mailee;
          Dbi().GetUser(queue.GetItem(i).UserId, mailee);
          if (mailee.UserName == "mailee") {
            // Deleting only after the user read back correctly means sent counts only
            // notifications handled with the right user.
            Dbi().DeleteNotification(queue.GetItem(i).Id);
            ++sent;
          }
        }
        if (lastPass && queue.Count() == 0) break;
      }
    } catch (const std::exception& error) {
      // Caught here because an exception leaving a std::thread's function calls std::terminate.
      // The main thread checks this text after join.
      threadError = error.what();
    }
  });

  int stored = 0;
  for (int round = 1; round <= kRounds; ++round) {
    THLResult result;
    result.JobId = jobId;
    result.LastRunTime = model::Now();
    stored += Dbi().AddResult(result) ? 1 : 0;
    THLJob copy;
    Dbi().GetJobFromList(jobId, copy);
    copy.Name = "Job " + std::to_string(round);
    copy.RunEveryXMinutes = round;
    copy.LastRunTime = result.LastRunTime;
    Dbi().UpdateJob(copy);
    THLNotification notification;
    notification.JobId = jobId;
    notification.UserId = userId;
    EXPECT_TRUE(Dbi().AddNotification(notification));
    if (round % 50 == 0) {
      model::THLResultList results;
      Dbi().LoadResults(jobId, 1, results);
      // Every result stored so far falls inside the one-day window, so the count must match
      // exactly while the other thread is running.
      EXPECT_EQ(results.Count(), stored);
    }
  }
  mainDone = true;
  notifier.join();

  EXPECT_EQ(threadError, "");
  EXPECT_EQ(stored, kRounds);
  EXPECT_EQ(sent.load(), kRounds);
  EXPECT_EQ(torn.load(), 0) << "a copy out of the cache mixed two stored versions";
  EXPECT_EQ(Count("HLNotifications"), 0);
  EXPECT_EQ(Count("HLResults"), kRounds);
  EXPECT_EQ(Raw().Single("SELECT Name FROM HLJobs"), "Job " + std::to_string(kRounds));
}

}  // namespace
}  // namespace harlune::testing

namespace harlune::testing {
namespace {

TEST_F(Threads, AFailedOperationLeavesTheLockFreeForTheOtherThread) {
  THLJob tooLong;
  tooLong.Name = std::string(251, 'n');
  // The 251-character name makes AddJob throw. If the interface's lock stayed held after that
  // throw, LoadNotifications on the other thread would block and join would never return.
  EXPECT_THROW(Dbi().AddJob(tooLong), std::runtime_error);
  bool loaded = false;
  std::thread other([&] {
    model::THLNotificationList queue;
    Dbi().LoadNotifications(queue);
    loaded = true;
  });
  other.join();
  EXPECT_TRUE(loaded);
}

}  // namespace
}  // namespace harlune::testing
