// The console core on a clock that steps, with the real agent: jobs and re-notifications go on when
// the wall clock is put back, jobs keep their interval when the clocks go back an hour in autumn
// (stored and shown in local time), and next runs that a run with a wrong date left far ahead are
// due at the start-up and at a refresh.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/model/DateTimeText.h"
#include "tests/core/CoreFixture.h"
#include "tests/fixtures/ScopedTimeZone.h"

namespace harlune::testing {
namespace {

using namespace std::chrono_literals;

std::string LocalText(model::TDateTime value) { return model::DateTimeToStr(value, {"%Y-%m-%d", "%H:%M:%S"}); }

class ClockStepTest : public CoreFixture {
 protected:
  // The clock is the instant at_, which the test moves and steps.
  void SetUp() override {
    CoreFixture::SetUp();
    StartAgent();
    at_ = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    clock_ = [this] { return at_; };
  }

  // Jobs of this PC's agent, ticked, every 20 seconds, never run (due at the start-up) unless
  // `fill` gives them run times.
  void SeedJobs(const std::vector<model::THLJob>& jobs) {
    Seed([&](model::TDBInterface& db) {
      AddUserAndAgent(db);
      for (model::THLJob job : jobs) {
        job.Agent = kConsolePC;
        job.Selected = true;
        job.RunEveryDurationType = 2;
        job.RunEveryXSeconds = 20;
        db.AddJob(job);
        if (job.NextRunTime == model::kZeroDateTime) continue;
        db.LoadJobs();
        job.Id = db.GetJobIdByName(job.Name);
        db.UpdateJob(job);
      }
    });
  }
  static model::THLJob Heartbeat(const std::string& name) {
    model::THLJob job;
    job.Name = name;
    job.JobType = 13;
    job.NextRunTime = model::kZeroDateTime;
    return job;
  }

  model::TDateTime LocalNow() const { return model::FromTimePoint(at_); }
  // Waits until the job has been answered at the clock's present time.
  bool AnsweredNow(const std::string& name) {
    const model::TDateTime now = LocalNow();
    return ProcessUntil([&] { return CachedJob(name).Running == 0 && CachedJob(name).LastRunTime == now; });
  }
  // One pass of the scheduler, run to its end; the lines it and the answers wrote for the job.
  int LinesAfterAPass(const std::string& name) {
    EXPECT_TRUE(ProcessUntil([&] { return !core_->JobPassUnderway() && CachedJob(name).Running == 0; }));
    core_->RunDueJobs();
    EXPECT_TRUE(ProcessUntil([&] { return !core_->JobPassUnderway() && CachedJob(name).Running == 0; }));
    return LogCount(name);
  }
  int Notifications(int32_t jobId) {
    return std::stoi(Single("SELECT COUNT(*) FROM HLNotifications WHERE JobId = " + std::to_string(jobId)));
  }

  model::TInstant at_;
};

TEST_F(ClockStepTest, AWallClockPutBackStopsNeitherJobsNorReNotifications) {
  model::THLJob missingFile;
  missingFile.Name = "missing file";
  missingFile.JobType = 2;
  missingFile.Filename = (agentFolder_.path() / "no such file").string();
  missingFile.NotifyOnFailure = true;
  missingFile.RenotifyOnFailure = true;
  missingFile.RenotifyOnFailureEvery = 1;
  missingFile.NextRunTime = model::kZeroDateTime;
  SeedJobs({Heartbeat("heartbeat 1"), Heartbeat("heartbeat 2"), missingFile});
  StartCore();
  const std::vector<std::string> names = {"heartbeat 1", "heartbeat 2", "missing file"};
  for (const std::string& name : names) ASSERT_TRUE(AnsweredNow(name)) << name;
  const int32_t fileJob = Db().GetJobIdByName("missing file");
  EXPECT_EQ(Notifications(fileJob), 1) << "the first answer";

  at_ += 21s;
  for (const std::string& name : names) ASSERT_TRUE(AnsweredNow(name)) << name;
  EXPECT_EQ(Notifications(fileJob), 1) << "the failure lasts less than its re-notification minute";

  // Put back an hour: every next run lies an hour and 20 s ahead, further than any the console
  // sets, so each job is due at once and counts its next run from now; so does the re-notification.
  at_ -= 1h;
  for (const std::string& name : names) {
    ASSERT_TRUE(AnsweredNow(name)) << name;
    EXPECT_EQ(CachedJob(name).NextRunTime, model::FromTimePoint(at_ + 20s)) << name;
    EXPECT_EQ(LocalText(core_->ReadJob(CachedJob(name).Id).NextRunTime), LocalText(model::FromTimePoint(at_ + 20s)));
  }
  EXPECT_EQ(Notifications(fileJob), 2) << "the re-notification an hour ahead is due at once";
  EXPECT_EQ(CachedJob("missing file").RenotifyOnFailureTime, model::FromTimePoint(at_ + 1min));

  // From there on at the interval again.
  const int lines = LinesAfterAPass("heartbeat 1");
  at_ += 19s;
  EXPECT_EQ(LinesAfterAPass("heartbeat 1"), lines) << "not due before its interval";
  at_ += 1s;
  for (const std::string& name : names) ASSERT_TRUE(AnsweredNow(name)) << name;
  EXPECT_EQ(Notifications(fileJob), 2);
}

TEST_F(ClockStepTest, JobsKeepTheirIntervalWhenTheClocksGoBackInAutumn) {
  const ScopedTimeZone berlin("Europe/Berlin");
  // 25 October 2026, 02:59:40 CEST; at 03:00 CEST (01:00 UTC) local time goes back to 02:00 CET.
  at_ = UtcInstant(2026, 10, 25, 0, 59, 40);
  SeedJobs({Heartbeat("heartbeat")});
  StartCore();
  ASSERT_TRUE(AnsweredNow("heartbeat"));
  EXPECT_EQ(LocalText(CachedJob("heartbeat").LastRunTime), "2026-10-25 02:59:40");
  EXPECT_EQ(LocalText(CachedJob("heartbeat").NextRunTime), "2026-10-25 02:00:00") << "20 s later, in CET";

  at_ += 10s;  // 02:59:50 CEST
  const int lines = LinesAfterAPass("heartbeat");
  at_ += 11s;  // 02:00:01 CET
  ASSERT_TRUE(AnsweredNow("heartbeat"));
  EXPECT_GT(LogCount("heartbeat"), lines);
  EXPECT_EQ(LocalText(CachedJob("heartbeat").LastRunTime), "2026-10-25 02:00:01");
  const model::THLJob stored = core_->ReadJob(CachedJob("heartbeat").Id);
  EXPECT_EQ(LocalText(stored.LastRunTime), "2026-10-25 02:00:01") << "stored in local time";
  EXPECT_EQ(LocalText(stored.NextRunTime), "2026-10-25 02:00:21");

  // A reload in the repeated hour keeps what the next run stands for: 02:00:21 CET, not CEST.
  core_->RefreshJobs();
  at_ += 10s;  // 02:00:11 CET
  const int reloaded = LinesAfterAPass("heartbeat");
  EXPECT_EQ(LogCount("heartbeat"), reloaded);
  EXPECT_EQ(LocalText(CachedJob("heartbeat").LastRunTime), "2026-10-25 02:00:01") << "not run an hour early";
  at_ += 10s;  // 02:00:21 CET
  ASSERT_TRUE(AnsweredNow("heartbeat"));
  EXPECT_EQ(LocalText(CachedJob("heartbeat").NextRunTime), "2026-10-25 02:00:41");
}

TEST_F(ClockStepTest, NextRunsLeftFarAheadAreDueAtTheStartUpAndAtARefresh) {
  // A run with the clock in 2040 left these next runs.
  const model::TDateTime in2040 = model::EncodeDateTime({2040, 12, 1, 10, 0, 0, 0});
  std::vector<model::THLJob> jobs;
  for (const char* name : {"heartbeat 1", "heartbeat 2"}) {
    model::THLJob job = Heartbeat(name);
    job.LastRunTime = in2040 - 20.0 / 86400;
    job.NextRunTime = in2040;
    jobs.push_back(job);
  }
  SeedJobs(jobs);
  StartCore();
  for (const char* name : {"heartbeat 1", "heartbeat 2"}) {
    ASSERT_TRUE(AnsweredNow(name)) << name;
    EXPECT_EQ(CachedJob(name).NextRunTime, model::FromTimePoint(at_ + 20s)) << name;
  }

  // Another console with its clock in 2040 stores a next run; the refresh reads it.
  at_ += 5s;
  const int32_t id = Db().GetJobIdByName("heartbeat 2");
  model::THLJob ahead = core_->ReadJob(id);
  ahead.NextRunTime = in2040;
  {
    auto other = console_->NewInterface();  // the embedded engine shares the file within this process
    other->Connect();
    other->UpdateJob(ahead);
  }
  core_->RefreshJobs();
  ASSERT_EQ(CachedJob("heartbeat 2").NextRunTime, in2040);
  ASSERT_TRUE(AnsweredNow("heartbeat 2"));
  EXPECT_EQ(CachedJob("heartbeat 2").NextRunTime, model::FromTimePoint(at_ + 20s));
}

}  // namespace
}  // namespace harlune::testing
