// When a job runs again after an answer.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ostream>
#include <string>

#include "console/core/NextRun.h"

using namespace harlune::core;
using harlune::model::TDateTime;
using harlune::model::THLJob;

namespace {

// The fixed "now" shared by every case. The Local check measures the delay as a difference of
// these day-based values, so the result is divided by kSecond to get seconds.
constexpr TDateTime kNow = 46000.5;
// One second as a fraction of a day. Dividing a day difference by it and rounding with lround
// turns, for example, 600 seconds' worth of days back into exactly 600 despite floating error.
constexpr double kSecond = 1.0 / 86400.0;

// One row of the table: the job's settings, whether this answer succeeded, and the delay expected
// after now, the same in both the instant and the local clock.
struct NextRunCase {
  const char* Name;
  int32_t JobType;
  int32_t DurationType;  // 0 minutes, 1 hours (kept in minutes), 2 seconds
  bool Accelerated;
  bool Success;
  int32_t ExpectedSeconds;
};

// Lets GoogleTest print a failing case by its name instead of its raw bytes.
void PrintTo(const NextRunCase& c, std::ostream* os) { *os << c.Name; }

class NextRunTable : public ::testing::TestWithParam<NextRunCase> {};

// The minute (10, or 120 for the hours kind), second (30) and accelerated (5) values all differ,
// so each expected delay shows which one NextRunAfter picked. In this table an accelerated value
// of 5 comes out as 5 seconds.
TEST_P(NextRunTable, FollowsTheIntervalKindAndTheRetryRule) {
  const NextRunCase& c = GetParam();
  THLJob job;
  job.JobType = c.JobType;
  job.RunEveryDurationType = c.DurationType;
  job.RunEveryXMinutes = c.DurationType == 1 ? 120 : 10;
  job.RunEveryXSeconds = 30;
  job.RunEveryXMinutesA = 5;
  job.Accelerated = c.Accelerated;
  // Both results are checked against the same delay, so the instant and the local time must move
  // together.
  const harlune::model::TInstant now = harlune::model::EarliestInstantOf(kNow);
  const harlune::model::TLocalInstant next = NextRunAfter(job, c.Success, now);
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(next.Instant - now).count(), c.ExpectedSeconds);
  EXPECT_EQ(std::lround((next.Local - kNow) / kSecond), c.ExpectedSeconds);
}

// Acceleration only shortens the wait after a failure, and only for the types listed with 5. Types
// 4 and 2 keep the 600-second interval, and the failed, accelerated disk job with the seconds kind
// keeps its 30.
INSTANTIATE_TEST_SUITE_P(
    Kinds, NextRunTable,
    ::testing::Values(NextRunCase{"MinutesKind", 6, 0, false, true, 600},
                      NextRunCase{"HoursKindKeptInMinutes", 6, 1, false, true, 7200},
                      NextRunCase{"HoursKindPing", 1, 1, false, false, 7200},
                      NextRunCase{"SecondsKind", 8, 2, false, true, 30},
                      NextRunCase{"SecondsKindPing", 1, 2, false, true, 30},
                      NextRunCase{"PingFailedAccelerated", 1, 0, true, false, 5},
                      NextRunCase{"WebsiteFailedAccelerated", 12, 0, true, false, 5},
                      NextRunCase{"HeartbeatFailedAccelerated", 13, 2, true, false, 5},
                      NextRunCase{"ServiceFailedAccelerated", 14, 0, true, false, 5},
                      NextRunCase{"HotfixFailedAccelerated", 15, 0, true, false, 5},
                      NextRunCase{"ProcessFailedAccelerated", 16, 1, true, false, 5},
                      NextRunCase{"PingSucceededAccelerated", 1, 0, true, true, 600},
                      NextRunCase{"PingFailedNotAccelerated", 1, 0, false, false, 600},
                      NextRunCase{"FolderFailedAccelerated", 4, 0, true, false, 600},
                      NextRunCase{"FileMustExistFailedAccelerated", 2, 0, true, false, 600},
                      NextRunCase{"DiskFailedAcceleratedSeconds", 6, 2, true, false, 30}),
    [](const auto& info) { return std::string(info.param.Name); });

// Kind 0 multiplies the minutes by 60, so 3 gives 180 seconds. Kind 2 takes RunEveryXSeconds as it
// stands, 45.
TEST(JobInterval, MinutesOrSeconds) {
  THLJob job;
  job.RunEveryXMinutes = 3;
  job.RunEveryXSeconds = 45;
  job.RunEveryDurationType = 0;
  EXPECT_EQ(JobInterval(job), std::chrono::seconds(180));
  job.RunEveryDurationType = 2;
  EXPECT_EQ(JobInterval(job), std::chrono::seconds(45));
}

}  // namespace
