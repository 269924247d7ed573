// The road of one job end to end: the scheduler sends it to the real agent, the completion clears
// its awaiting mark and posts the answer, the result handler stores it; and what happens when the
// answer is missing, late or undeliverable.

#include <gtest/gtest.h>

#include <QObject>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "agent/WebsiteCheck.h"
#include "console/core/DefaultAlarmRule.h"
#include "console/core/LogList.h"
#include "console/core/OkGauge.h"
#include "tests/checks/TinyHttpServer.h"
#include "tests/core/CoreFixture.h"

namespace harlune::testing {
namespace {

std::atomic<int> slowChecksStarted = 0;

// A check that answers only after the console's one-second time-out.
void SlowCheck(agent::AgentContext&, messaging::CommandMessage& message) {
  ++slowChecksStarted;
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  message.document.SetInt(protocol::kResultGroup, protocol::key::FolderSize, 1);
  message.document.SetInt(protocol::kResultGroup, protocol::key::AgentReplied, 0);
}
const agent::AgentCommand kSlowChecks[] = {{4, "cmdSlow", SlowCheck}};

// The website check with a one-second limit, far under the test's ten-second job time-out, so
// that the test is quick and the answer still comes back in time on a loaded machine.
void QuickWebsiteCheck(agent::AgentContext& agent, messaging::CommandMessage& message) {
  agent::TestWebsite(agent, message, std::chrono::milliseconds(1000));
}
const agent::AgentCommand kQuickWebsiteChecks[] = {{protocol::cmd::TestWebsite, "cmdTestWebsite", QuickWebsiteCheck}};

class JobRoadTest : public CoreFixture {
 protected:
  // Seeds the user, the agent and the jobs (each with its default rule adjusted by `rule`), starts
  // the master with every job's next run four minutes ahead, then moves the clock past it.
  void StartWithJobs(std::vector<model::THLJob> jobs,
                     const std::function<void(model::THLAlarmRule&)>& rule = [](model::THLAlarmRule&) {}) {
    Seed([&](model::TDBInterface& db) {
      AddUserAndAgent(db);
      AddJobsWithRules(db, jobs, now_, rule);
    });
    StartCore();
    ASSERT_EQ(Db().JobList.Count(), static_cast<int32_t>(jobs.size()));
    now_ += 61 * kMinute;
  }

  // One job pass; the awaiting marks as they stood when it ended. A job sent early in the pass
  // may have its answer back before the pass has sent the later ones (the pass pauses between
  // sends): the completion clears its mark before the posted answer writes its line, so a job
  // whose mark is gone counts as marked once its sent line stands.
  std::map<std::string, int32_t> RunPass() {
    std::map<std::string, int32_t> running;
    auto connection = QObject::connect(core_.get(), &core::TAdminCore::JobPassFinished, [&] {
      for (int32_t i = 0; i < Db().JobList.Count(); ++i) {
        const model::THLJob& job = Db().JobList.GetItem(i);
        running[job.Name] = job.Running != 0 || LogCount(job.Name) >= 1 ? 1 : 0;
      }
    });
    core_->RunDueJobs();
    EXPECT_TRUE(ProcessUntil([this] { return !core_->JobPassUnderway(); }));
    QObject::disconnect(connection);
    return running;
  }

  bool AwaitAnswer(const std::string& name) {
    return ProcessUntil([&] { return CachedJob(name).Running == 0 && CachedJob(name).NextRunTime > now_; });
  }

  int Results(const std::string& name) {
    return std::stoi(Single("SELECT COUNT(*) FROM HLResults WHERE JobId = " + std::to_string(Db().GetJobIdByName(name))));
  }

  static model::THLJob NewJob(const std::string& name, int32_t type, const std::string& agent = kConsolePC) {
    model::THLJob job;
    job.Name = name;
    job.JobType = type;
    job.Agent = agent;
    return job;
  }
};

TEST_F(JobRoadTest, OneJobOfEachTypeTravelsToTheAgentAndBack) {
  agent::test::TempDir files;
  const std::string present = (files.path() / "present.txt").string();
  std::ofstream(present) << "x";

  struct Case {
    model::THLJob job;
    bool success;
  };
  std::vector<Case> cases;
  auto add = [&](const std::string& name, int32_t type, bool success, const std::function<void(model::THLJob&)>& fill) {
    model::THLJob job = NewJob(name, type);
    fill(job);
    cases.push_back({job, success});
  };
  add("must exist", 2, true, [&](model::THLJob& j) { j.Filename = present; });
  add("must not exist", 3, false, [&](model::THLJob& j) { j.Filename = present; });
  add("folder", 4, true, [&](model::THLJob& j) { j.Folder = files.path().string(); });
  add("disk", 6, true, [](model::THLJob& j) { j.DiskDriveI = 3; });
  add("file size", 7, true, [&](model::THLJob& j) { j.Filename = present; });
  add("memory", 9, true, [](model::THLJob&) {});
  add("uptime", 10, true, [](model::THLJob&) {});
  add("file age", 11, true, [&](model::THLJob& j) { j.Filename = present; });
  add("heartbeat", 13, true, [](model::THLJob&) {});

  StartAgent();
  std::vector<model::THLJob> jobs;
  for (const Case& c : cases) jobs.push_back(c.job);
  StartWithJobs(jobs, [](model::THLAlarmRule& rule) {
    rule.MinDiskSpace = 0;  // whatever this machine has free
    rule.MaxMemoryUseage = 100;
    rule.MaxUptime = 100000;
  });

  const auto running = RunPass();
  for (const Case& c : cases) {
    const std::string& name = c.job.Name;
    EXPECT_EQ(running.at(name), 1) << name << " was not marked as awaiting its answer";
    ASSERT_TRUE(AwaitAnswer(name)) << name;
    const model::THLJob& job = CachedJob(name);
    EXPECT_EQ(Results(name), 1) << name;
    EXPECT_EQ(job.LastResultSuccess, c.success) << name;
    EXPECT_DOUBLE_EQ(job.LastRunTime, now_) << name;
    EXPECT_NEAR(job.NextRunTime, now_ + 5 * kMinute, kSecond / 10) << name;
    EXPECT_EQ(LogCount(name), 2) << name << ": one sent line and one answer line";
  }
  // The sent lines stand in list order, each with the sent image.
  std::vector<std::string> sent;
  for (int i = 0; i < core_->LogList().Count(); ++i) {
    if (core_->LogList().Line(i).ImageIndex == 17) sent.push_back(core_->LogList().Line(i).Text);
  }
  ASSERT_EQ(sent.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(sent[i], Db().JobList.GetItem(static_cast<int32_t>(i)).Name);

  // Answered jobs are not due again before their next run.
  RunPass();
  for (const Case& c : cases) EXPECT_EQ(LogCount(c.job.Name), 2) << c.job.Name;
}

TEST_F(JobRoadTest, TheGaugeFollowsEveryStoredAnswerAndEveryDeletedJobAtOnce) {
  StartAgent();
  model::THLJob disk = NewJob("disk", 6);
  disk.DiskDriveI = 3;
  disk.Selected = true;
  model::THLJob uptime = NewJob("uptime", 10);
  uptime.Selected = true;
  StartWithJobs({disk, uptime}, [](model::THLAlarmRule& rule) {
    rule.MinDiskSpace = 1000000;  // more than this machine has: the disk job fails
    rule.MaxUptime = 100000;
  });
  // What the gauge shows: the share of the cached jobs at its last redraw.
  double shown = -1;
  view_.OnGaugeUpdate = [&] { shown = core::JobsOKPercentage(Db().JobList); };
  RunPass();
  ASSERT_TRUE(AwaitAnswer("disk"));
  ASSERT_TRUE(AwaitAnswer("uptime"));
  EXPECT_DOUBLE_EQ(shown, 50.0);

  // A job deleted while another awaits its answer: the jobs are not reloaded, yet the gauge
  // follows the delete at once (and the list shows the cache without the job).
  CachedJob("uptime").Running = 1;
  const int32_t diskId = Db().GetJobIdByName("disk");
  const int displaysBefore = view_.JobDisplays;
  core_->DeleteJob(diskId);
  EXPECT_DOUBLE_EQ(shown, 100.0);
  EXPECT_EQ(core_->FilteredJobs.FindById(diskId), nullptr);
  EXPECT_GT(view_.JobDisplays, displaysBefore);
  CachedJob("uptime").Running = 0;
}

TEST_F(JobRoadTest, AMissingValueStoresNothingButMovesTheNextRunOn) {
  StartAgent();
  model::THLJob job = NewJob("missing file", 11);
  job.Filename = "/nonexistent/harlune-test-file";
  StartWithJobs({job});
  RunPass();
  ASSERT_TRUE(AwaitAnswer("missing file"));
  EXPECT_EQ(Results("missing file"), 0);
  EXPECT_NEAR(CachedJob("missing file").NextRunTime, now_ + 5 * kMinute, kSecond / 10);
}

TEST_F(JobRoadTest, ATimedOutAnswerClearsTheMarkAndStoresNothing) {
  StartAgent(kSlowChecks);
  StartWithJobs({NewJob("slow folder", 4)});
  core_->Settings->JobCommandTimeout = 1;
  const auto running = RunPass();
  EXPECT_EQ(running.at("slow folder"), 1);
  ASSERT_TRUE(AwaitAnswer("slow folder"));
  EXPECT_EQ(Results("slow folder"), 0);
}

TEST_F(JobRoadTest, AWebsiteThatNeverAnswersIsStoredAsNotRespondedAndAnAgentThatIsDownStoresNothing) {
  TinyHttpServer server;
  StartAgent(kQuickWebsiteChecks);
  model::THLJob job = NewJob("hanging website", protocol::cmd::TestWebsite);
  job.Website = server.Url("/silent");
  StartWithJobs({job});
  core_->Settings->JobCommandTimeout = 10;
  RunPass();
  ASSERT_TRUE(AwaitAnswer("hanging website"));
  EXPECT_EQ(Results("hanging website"), 1);
  EXPECT_EQ(Single("SELECT WebsiteResponded FROM HLResults"), "F");  // not responded
  EXPECT_FALSE(CachedJob("hanging website").LastResultSuccess);
  // With the agent down the send is undeliverable: nothing is stored for the website.
  StopAgent();
  now_ += 6 * kMinute;
  RunPass();
  ASSERT_TRUE(AwaitAnswer("hanging website"));
  EXPECT_EQ(Results("hanging website"), 1);
}

TEST_F(JobRoadTest, UndeliverableAndUnsendableHeartbeatsAreFailuresAndTheOtherJobsStayDue) {
  StartAgent();
  // 127.0.0.2 is loopback too, but the agent listens on 127.0.0.1 only; an empty host cannot be sent.
  StartWithJobs({NewJob("nobody home", 13, "127.0.0.2"), NewJob("no host", 13, ""), NewJob("no host disk", 6, "")});
  RunPass();
  ASSERT_TRUE(AwaitAnswer("nobody home"));
  ASSERT_TRUE(AwaitAnswer("no host"));
  for (const char* name : {"nobody home", "no host"}) {
    EXPECT_EQ(Results(name), 1) << name;
    EXPECT_FALSE(CachedJob(name).LastResultSuccess) << name;
  }
  EXPECT_EQ(Single("SELECT COUNT(*) FROM HLResults WHERE AgentOK = 'F'"), "2");
  // A job that could not be sent is due again at the next pass.
  const model::THLJob& disk = CachedJob("no host disk");
  EXPECT_EQ(disk.Running, 0);
  EXPECT_LE(disk.NextRunTime, now_);
  RunPass();
  EXPECT_EQ(LogCount("no host disk"), 2);
}

TEST_F(JobRoadTest, AFailedPingSkipsTheJobsOfItsTargetButNotItself) {
  StartAgent();
  model::THLJob ping = NewJob("ping pc7", 1, "PC7");
  ping.IPAddress = "pc7";
  ping.LastRunTime = now_ - kMinute;
  ping.LastResultSuccess = false;
  ping.Selected = false;  // not due itself
  StartWithJobs({ping, NewJob("on pc7", 6, "PC7"), NewJob("local", 13)});
  model::TDateTime rowNextRun = 0;
  view_.OnJobRow = [&](const model::THLJob& job) {
    if (job.Name == "on pc7") rowNextRun = job.NextRunTime;
  };
  RunPass();
  EXPECT_EQ(LogCount("Skipping Job: \"on pc7\" as Agent not currently responding."), 1);
  EXPECT_NEAR(CachedJob("on pc7").NextRunTime, now_ + kMinute, kSecond / 10);
  EXPECT_NEAR(rowNextRun, now_ + kMinute, kSecond / 10) << "the skipped job's row shows its new next run";
  ASSERT_TRUE(AwaitAnswer("local"));
  EXPECT_EQ(LogCount("local"), 2);
}

TEST_F(JobRoadTest, AJobSkippedAfterItsPauseLeavesTheNextJobItsOwnPause) {
  StartAgent();
  model::THLJob ping = NewJob("ping pc7", 1, "PC8");
  ping.IPAddress = "pc7";
  ping.LastRunTime = now_ - kMinute;
  ping.LastResultSuccess = true;
  ping.Selected = false;
  StartWithJobs({ping, NewJob("a on pc7", 6, "PC7"), NewJob("b local", 13)});
  core_->RunDueJobs();
  // The pass waits in the pause before "a on pc7"; meanwhile the ping of its agent fails.
  CachedJob("ping pc7").LastResultSuccess = false;
  int sentBeforeItsPause = -1;
  QTimer::singleShot(0, [&] { sentBeforeItsPause = LogCount("b local"); });
  ASSERT_TRUE(ProcessUntil([this] { return !core_->JobPassUnderway(); }));
  EXPECT_EQ(LogCount("Skipping Job: \"a on pc7\" as Agent not currently responding."), 1);
  EXPECT_EQ(sentBeforeItsPause, 0);
  ASSERT_TRUE(AwaitAnswer("b local"));
  EXPECT_EQ(LogCount("b local"), 2);
}

TEST_F(JobRoadTest, RunNowSendsAnUntickedJobAndAPassDuringAPassRunsAfterIt) {
  StartAgent();
  model::THLJob unticked = NewJob("unticked", 13);
  unticked.Selected = false;
  StartWithJobs({unticked, NewJob("ticked", 13)});
  CachedJob("unticked").RunNow = true;
  core_->RunDueJobs();
  core_->RunDueJobs();  // a nested request while the first pass waits in its pause
  ASSERT_TRUE(ProcessUntil([this] { return !core_->JobPassUnderway(); }));
  ASSERT_TRUE(AwaitAnswer("unticked"));
  ASSERT_TRUE(AwaitAnswer("ticked"));
  // Each was sent once: the second pass found them awaiting or answered.
  EXPECT_EQ(LogCount("unticked"), 2);
  EXPECT_EQ(LogCount("ticked"), 2);
}

TEST_F(JobRoadTest, AReloadInsideAPassNeverLeavesItOnAFreedJob) {
  StartAgent();
  StartWithJobs({NewJob("first", 13), NewJob("second", 13)});
  core_->RunDueJobs();
  // The pass is in its pause before "first": the list is reloaded (no job awaits an answer yet).
  Db().LoadJobs();
  ASSERT_TRUE(ProcessUntil([this] { return !core_->JobPassUnderway(); }));
  ASSERT_TRUE(AwaitAnswer("first"));
  ASSERT_TRUE(AwaitAnswer("second"));
  EXPECT_EQ(LogCount("first"), 2);
  EXPECT_EQ(LogCount("second"), 2);
}

TEST_F(JobRoadTest, TheRunTimerComesBackAfterAPassAndATickSendsNothingWhileClosing) {
  StartAgent();
  StartWithJobs({NewJob("job", 13)});
  EXPECT_TRUE(core_->tmrRunJobs.isActive());
  core_->RunDueJobs();
  EXPECT_FALSE(core_->tmrRunJobs.isActive());
  ASSERT_TRUE(ProcessUntil([this] { return !core_->JobPassUnderway(); }));
  EXPECT_TRUE(core_->tmrRunJobs.isActive());
  ASSERT_TRUE(AwaitAnswer("job"));

  now_ += 10 * kMinute;
  core_->Closing = true;
  RunPass();
  EXPECT_EQ(LogCount("job"), 2);
}

TEST_F(JobRoadTest, ClosingWaitsForAJobThatIsOutThenCloses) {
  StartAgent(kSlowChecks);
  StartWithJobs({NewJob("slow folder", 4)});
  const int started = slowChecksStarted;
  core_->RunDueJobs();
  ASSERT_TRUE(ProcessUntil([this] { return CachedJob("slow folder").Running == 1; }));
  // Out with the agent: a command still waiting for its connection would be given up.
  ASSERT_TRUE(ProcessUntil([&] { return slowChecksStarted > started; }));
  EXPECT_FALSE(core_->FormCloseQuery());
  EXPECT_EQ(LogCount("Shutting down, waiting for threads to finish..."), 1);
  ASSERT_TRUE(ProcessUntil([this] { return LogCount("waiting for Job \"slow folder\" to return from Agent") == 1; }));
  EXPECT_EQ(view_.CloseCalls, 0);
  // A second close request is answered: the window says what it waits for.
  EXPECT_FALSE(core_->FormCloseQuery());
  EXPECT_EQ(view_.Caption,
            "Harlune Admin - 2.0.1 - *** MASTER *** - Closing: waiting for Job \"slow folder\" to return from Agent");
  ASSERT_TRUE(ProcessUntil([this] { return view_.CloseCalls == 1; }, std::chrono::seconds(30)));
  EXPECT_EQ(CachedJob("slow folder").Running, 0);
  EXPECT_EQ(LogCount("waiting for Job \"slow folder\" to return from Agent"), 1);
  EXPECT_EQ(view_.LayoutSaves, 1);
  EXPECT_TRUE(core_->FormCloseQuery());
}

}  // namespace
}  // namespace harlune::testing
