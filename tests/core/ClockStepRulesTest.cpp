// The due decision, the next run and the re-notification time on a clock that steps: a wall clock
// put back (by hand, by a time server, after a run with a wrong date) and the changes of daylight
// saving time. Each case sets a time as the console does at an answer, moves the clock on by the
// time that passed and by a step, and asks whether the time has come.

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "console/core/JobSchedule.h"
#include "console/core/NextRun.h"
#include "console/core/NotificationDecision.h"
#include "console/model/DateTime.h"
#include "console/model/DateTimeText.h"
#include "tests/fixtures/ScopedTimeZone.h"

namespace harlune::core {
namespace {

using namespace std::chrono_literals;
using model::TInstant;
using testing::UtcInstant;

const TInstant kAnswered = UtcInstant(2026, 6, 10, 12, 0);

model::THLJob JobEvery(std::chrono::seconds interval) {
  model::THLJob job;
  job.Id = 1;
  job.JobType = 13;
  job.Selected = true;
  if (interval % 60s == 0s && interval >= 60s) {
    job.RunEveryDurationType = 0;
    job.RunEveryXMinutes = static_cast<int32_t>(interval / 60s);
  } else {
    job.RunEveryDurationType = 2;
    job.RunEveryXSeconds = static_cast<int32_t>(interval / 1s);
  }
  return job;
}

std::string Local(TInstant at) { return model::DateTimeToStr(model::FromTimePoint(at), {"%Y-%m-%d", "%H:%M:%S"}); }

// ---- The due decision and the next run ----

struct DueCase {
  const char* Name;
  std::chrono::seconds Interval;
  std::chrono::seconds Passed;  // real time since the answer that set the next run
  std::chrono::seconds Step;    // the wall clock's step in that time (negative: put back)
  bool Due;
};

void PrintTo(const DueCase& c, std::ostream* os) { *os << c.Name; }

class DueOnASteppingClock : public ::testing::TestWithParam<DueCase> {};

TEST_P(DueOnASteppingClock, DueAtOnceWhenTheNextRunLiesFurtherAheadThanTheConsoleSetsIt) {
  const DueCase& c = GetParam();
  model::THLJob job = JobEvery(c.Interval);
  SetNextRun(job, NextRunAfter(job, true, kAnswered));
  const TInstant now = kAnswered + c.Passed + c.Step;
  EXPECT_EQ(IsJobDue(job, now), c.Due);
  if (!c.Due) return;
  // Run and answered: the next run counts from now, whatever the step.
  SetNextRun(job, NextRunAfter(job, true, now));
  EXPECT_EQ(job.NextRunInstant->Instant - now, c.Interval);
  EXPECT_FALSE(IsJobDue(job, now + c.Interval - 1s));
  EXPECT_TRUE(IsJobDue(job, now + c.Interval));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DueOnASteppingClock,
    ::testing::Values(DueCase{"NoStepBeforeTheInterval", 60s, 59s, 0s, false},
                      DueCase{"NoStepAtTheInterval", 60s, 60s, 0s, true},
                      DueCase{"BackOneHour", 60s, 10s, -1h, true},
                      DueCase{"BackOneHourJustBeforeTheRun", 60s, 59s, -1h, true},
                      DueCase{"BackOneDay", 60s, 30s, -24h, true},
                      DueCase{"TwentySecondJobBackOneHour", 20s, 5s, -1h, true},
                      DueCase{"TwentySecondJobBackThirtySecondsWithinItsSkipMinute", 20s, 5s, -30s, false},
                      DueCase{"SmallStepBackWaitsAsBefore", 60s, 40s, -30s, false},
                      DueCase{"SmallStepBackLeavingTheRunWithinTheInterval", 60s, 31s, -30s, false},
                      DueCase{"StepBackPastTheIntervalRightAfterTheAnswer", 60s, 5s, -30s, true},
                      DueCase{"ForwardOneHour", 60s, 10s, 1h, true},
                      DueCase{"TwoHourJobBackHalfAnHourSoonAfter", 2h, 10min, -30min, true},
                      DueCase{"TwoHourJobBackHalfAnHourLater", 2h, 1h, -30min, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DueOnASteppingClock, TheLongestWaitCoversTheSkipMinuteAndTheAcceleratedRetry) {
  // A skipped job of 20 s waits a minute: that is no step of the clock.
  model::THLJob job = JobEvery(20s);
  SetNextRun(job, model::LocalInstantOf(kAnswered + kOneMinuteWait));
  EXPECT_FALSE(IsJobDue(job, kAnswered + 1s));
  EXPECT_TRUE(IsJobDue(job, kAnswered - 1s));  // but put back a second more it is
  // A failed ping of 30 s with a retry of 90 s comes back after the retry.
  model::THLJob ping = JobEvery(30s);
  ping.JobType = 1;
  ping.Accelerated = true;
  ping.RunEveryXMinutesA = 90;
  SetNextRun(ping, NextRunAfter(ping, false, kAnswered));
  EXPECT_FALSE(IsJobDue(ping, kAnswered + 89s));
  EXPECT_TRUE(IsJobDue(ping, kAnswered + 90s));
  EXPECT_EQ(LongestWait(ping), 90s);
  EXPECT_EQ(LongestWait(JobEvery(20s)), 60s);
  EXPECT_EQ(LongestWait(JobEvery(2h)), 2h);
}

TEST(DueOnASteppingClock, AStoredNextRunFarAheadOrBehindIsDueAsReadBack) {
  // Read back from the database: no instant known, the local time tells it.
  const TInstant now = kAnswered;
  struct Case {
    const char* Name;
    model::TDateTime NextRun;
    bool Due;
  } cases[] = {
      {"written by a run with the clock in 2040", model::EncodeDateTime({2040, 12, 1, 10, 0, 0, 0}), true},
      {"written by a run with the clock in 2019", model::EncodeDateTime({2019, 1, 1, 10, 0, 0, 0}), true},
      {"never run", model::kZeroDateTime, true},
      {"half the interval ahead", model::FromTimePoint(now + 30min), false},
      {"just over the interval ahead", model::FromTimePoint(now + 1h + 1s), true},
  };
  for (const Case& c : cases) {
    model::THLJob job = JobEvery(1h);
    job.NextRunTime = c.NextRun;
    EXPECT_EQ(IsJobDue(job, now), c.Due) << c.Name;
  }
}

// ---- Re-notification ----

struct RenotifyCase {
  const char* Name;
  int32_t EveryMinutes;
  std::chrono::seconds Passed;
  std::chrono::seconds Step;
  bool Due;
};

void PrintTo(const RenotifyCase& c, std::ostream* os) { *os << c.Name; }

class RenotifyOnASteppingClock : public ::testing::TestWithParam<RenotifyCase> {};

model::THLJob FailingJob(int32_t everyMinutes) {
  model::THLJob job = JobEvery(60s);
  job.NotifyOnFailure = true;
  job.RenotifyOnFailure = true;
  job.RenotifyOnFailureEvery = everyMinutes;
  job.LastResultSuccess = true;
  job.LastRunTime = model::FromTimePoint(kAnswered - 1min);
  return job;
}

TEST_P(RenotifyOnASteppingClock, DueAtOnceWhenTheTimeLiesFurtherAheadThanItsInterval) {
  const RenotifyCase& c = GetParam();
  model::THLJob job = FailingJob(c.EveryMinutes);
  SetRenotifyTime(job, false, kAnswered);  // the change to failure sets the time
  job.LastResultSuccess = false;
  const TInstant now = kAnswered + c.Passed + c.Step;
  EXPECT_EQ(RenotifyDue(job, now), c.Due);
  EXPECT_EQ(NotificationDue(job, false, now), c.Due);
  SetRenotifyTime(job, false, now);
  const TInstant expected = (c.Due ? now : kAnswered) + std::chrono::minutes(c.EveryMinutes);
  EXPECT_EQ(job.RenotifyInstant->Instant, expected);
  EXPECT_EQ(job.RenotifyOnFailureTime, model::FromTimePoint(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenotifyOnASteppingClock,
    ::testing::Values(RenotifyCase{"NoStepBeforeItsTime", 10, 9min, 0s, false},
                      RenotifyCase{"NoStepAtItsTime", 10, 10min, 0s, true},
                      RenotifyCase{"BackOneHour", 10, 1min, -1h, true},
                      RenotifyCase{"BackOneDay", 10, 9min, -24h, true},
                      RenotifyCase{"SmallStepBackWaitsAsBefore", 10, 6min, -5min, false},
                      RenotifyCase{"ForwardOneHour", 10, 1min, 1h, true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(RenotifyOnASteppingClock, NonePendingStaysNoneAndAStoredTimeFarAheadIsDue) {
  model::THLJob job = FailingJob(10);
  job.LastResultSuccess = false;
  job.RenotifyOnFailureTime = model::kNoRenotifyTime;
  EXPECT_FALSE(RenotifyDue(job, kAnswered));
  job.RenotifyOnFailureTime = model::EncodeDateTime({2040, 12, 1, 10, 0, 0, 0});
  EXPECT_TRUE(RenotifyDue(job, kAnswered));
  job.RenotifyOnFailureTime = model::FromTimePoint(kAnswered + 9min);
  EXPECT_FALSE(RenotifyDue(job, kAnswered));
}

// ---- Daylight saving time: stored and shown in local time, due by the instant ----

TEST(DaylightSaving, AJobRunsAtItsIntervalWhenTheClocksGoBack) {
  const testing::ScopedTimeZone berlin("Europe/Berlin");
  // 25 October 2026: 03:00 CEST (01:00 UTC) becomes 02:00 CET.
  model::THLJob job = JobEvery(60s);
  const TInstant answered = UtcInstant(2026, 10, 25, 0, 59, 30);  // 02:59:30 CEST
  SetNextRun(job, NextRunAfter(job, true, answered));
  EXPECT_EQ(Local(answered), "2026-10-25 02:59:30");
  EXPECT_EQ(model::DateTimeToStr(job.NextRunTime, {"%Y-%m-%d", "%H:%M:%S"}), "2026-10-25 02:00:30");
  EXPECT_FALSE(IsJobDue(job, answered + 59s));  // 02:00:29 CET
  EXPECT_TRUE(IsJobDue(job, answered + 60s));

  // In the repeated hour a minute's next run names two instants; the one set counts, also when
  // the job is stored and its cached copy kept.
  const TInstant second = UtcInstant(2026, 10, 25, 1, 30);  // 02:30 CET
  SetNextRun(job, NextRunAfter(job, true, second));
  EXPECT_EQ(model::DateTimeToStr(job.NextRunTime, {"%Y-%m-%d", "%H:%M:%S"}), "2026-10-25 02:31:00");
  EXPECT_FALSE(IsJobDue(job, second + 59s));
  EXPECT_TRUE(IsJobDue(job, second + 60s));

  // A two-hour job answered at 02:30 CEST runs at 03:30 CET, two hours later.
  model::THLJob twoHours = JobEvery(2h);
  const TInstant early = UtcInstant(2026, 10, 25, 0, 30);
  SetNextRun(twoHours, NextRunAfter(twoHours, true, early));
  EXPECT_EQ(model::DateTimeToStr(twoHours.NextRunTime, {"%Y-%m-%d", "%H:%M:%S"}), "2026-10-25 03:30:00");
  EXPECT_FALSE(IsJobDue(twoHours, early + 2h - 1s));
  EXPECT_TRUE(IsJobDue(twoHours, early + 2h));
  twoHours.NextRunInstant.reset();  // read back from the database: 03:30 names one instant only
  EXPECT_FALSE(IsJobDue(twoHours, early + 2h - 1s));
  EXPECT_TRUE(IsJobDue(twoHours, early + 2h));
}

TEST(DaylightSaving, AJobRunsAtItsIntervalWhenTheClocksGoForward) {
  const testing::ScopedTimeZone berlin("Europe/Berlin");
  // 29 March 2026: 02:00 CET (01:00 UTC) becomes 03:00 CEST.
  model::THLJob job = JobEvery(60s);
  const TInstant answered = UtcInstant(2026, 3, 29, 0, 59, 30);  // 01:59:30 CET
  SetNextRun(job, NextRunAfter(job, true, answered));
  EXPECT_EQ(model::DateTimeToStr(job.NextRunTime, {"%Y-%m-%d", "%H:%M:%S"}), "2026-03-29 03:00:30");
  EXPECT_FALSE(IsJobDue(job, answered + 59s));
  EXPECT_TRUE(IsJobDue(job, answered + 60s));
  model::THLJob twoHours = JobEvery(2h);
  SetNextRun(twoHours, NextRunAfter(twoHours, true, answered));  // 01:59:30 CET + 2 h = 04:59:30 CEST
  twoHours.NextRunInstant.reset();
  EXPECT_FALSE(IsJobDue(twoHours, answered + 2h - 1s));
  EXPECT_TRUE(IsJobDue(twoHours, answered + 2h));
}

TEST(DaylightSaving, ReNotificationKeepsItsIntervalWhenTheClocksGoBack) {
  const testing::ScopedTimeZone berlin("Europe/Berlin");
  const TInstant failed = UtcInstant(2026, 10, 25, 0, 55);  // 02:55 CEST
  model::THLJob job = FailingJob(10);
  SetRenotifyTime(job, false, failed);
  job.LastResultSuccess = false;
  EXPECT_EQ(model::DateTimeToStr(job.RenotifyOnFailureTime, {"%Y-%m-%d", "%H:%M:%S"}), "2026-10-25 02:05:00");
  EXPECT_FALSE(RenotifyDue(job, failed + 9min));
  EXPECT_TRUE(RenotifyDue(job, failed + 10min));
}

}  // namespace
}  // namespace harlune::core
