// Jobs and the job cache: the round trip, UpdateJob's marks, the look-ups, soft delete.

#include <gtest/gtest.h>

#include "console/model/DateTime.h"
#include "tests/persistence/PersistenceFixture.h"
#include "tests/persistence/RecordFields.h"

namespace harlune::testing {
namespace {

using model::EncodeDateTime;
using model::THLAlarm;
using model::THLAlarmRule;
using model::THLJob;

// Every stored field away from its default.
THLJob FilledJob(const std::string& name) {
  THLJob job;
  job.Accelerated = true;
  job.Agent = "AGENT-7";
  job.AgentId = 7;
  job.AgentIdForHB = 8;
  job.DiskDriveI = 3;
  job.Filename = "report.txt";
  job.Folder = "/srv/share";
  job.HighAlert = false;
  job.HotfixNum = "KB123456";
  job.InLiveView = true;
  job.IPAddress = "10.1.2.3";
  job.JobType = 6;
  job.LastResultSuccess = true;
  // The run times are set here, but AddJob stores neither one; only UpdateJob writes them.
  job.LastRunTime = EncodeDateTime({2026, 3, 4, 5, 6, 7, 890});
  job.LastSuccessfulResult = EncodeDateTime({2026, 3, 4, 5, 0, 1, 2});
  job.LiveViewDesc = "disk C";
  job.Name = name;
  job.NextRunTime = EncodeDateTime({2026, 3, 4, 5, 7, 7, 0});
  job.NotifyOnFailure = true;
  job.PingAttempts = 4;
  job.RenotifyOnFailure = true;
  job.RenotifyOnFailureEvery = 15;
  job.RenotifyOnFailureTime = EncodeDateTime({2026, 3, 5, 0, 0, 0, 0});
  job.RunEveryDurationType = 2;
  job.RunEveryXMinutes = 9;
  job.RunEveryXSeconds = 45;
  job.RunEveryXMinutesA = 20;
  job.Selected = false;
  job.HLService = "cron";
  job.Website = "http://127.0.0.1/";
  return job;
}

class Jobs : public PersistenceTest {
 protected:
  // Adds the job, loads the cache and returns the cached record.
  THLJob& AddAndLoad(const THLJob& job) {
    // AddJob leaves JobList alone, so the job has to be loaded before it can be found. The
    // returned reference points into JobList, which lets tests watch later calls change the cached
    // record.
    Dbi().AddJob(job);
    Dbi().LoadJobs();
    for (int32_t i = 0; i < Dbi().JobList.Count(); ++i) {
      if (Dbi().JobList.GetItem(i).Name == job.Name) return Dbi().JobList.GetItem(i);
    }
    // This is reached only when no cached job has exactly that name.
    throw std::runtime_error("job not loaded");
  }
};

TEST_F(Jobs, AnAddedJobReadsBackWithoutRunTimesAndWithItsOtherFields) {
  const THLJob stored = FilledJob("Disk C");
  const THLJob& cached = AddAndLoad(stored);
  EXPECT_GT(cached.Id, 0);
  // The Id comes from the database, and both run times read back as kZeroDateTime because AddJob
  // did not store them.
  ExpectSameFields(cached, stored, {"Id", "LastRunTime", "NextRunTime"});
  EXPECT_EQ(cached.LastRunTime, model::kZeroDateTime);
  EXPECT_EQ(cached.NextRunTime, model::kZeroDateTime);
  // A new row is stored as not deleted, which is what lets LoadJobs pick it up.
  EXPECT_EQ(Raw().Single("SELECT Deleted FROM HLJobs"), "F");
}

TEST_F(Jobs, AfterUpdateTheCacheAndAFreshGetGiveBackEveryColumn) {
  THLJob stored = FilledJob("Disk C");
  // The Id is copied back so UpdateJob targets the new row. RunNow is set explicitly because
  // UpdateJob carries it into the cached record, which the last check compares.
  stored.Id = AddAndLoad(stored).Id;
  stored.RunNow = false;
  Dbi().UpdateJob(stored);
  THLJob read;
  Dbi().GetJob(stored.Id, read);
  // After the update, the run times that AddJob dropped read back too.
  ExpectSameFields(read, stored);
  ExpectSameFields(Dbi().JobList.GetItem(0), stored);
}

TEST_F(Jobs, NullColumnsReadAsEmptyZeroFalseAndTheZeroDate) {
  // Deleted has to be 'F' or LoadJobs would skip the row. Every other column stays NULL, and the
  // expected record relies on THLJob's defaults for the fields it does not set.
  Raw().Exec("insert into HLJobs (AgentId, Deleted) values (0, 'F')");
  Dbi().LoadJobs();
  ASSERT_EQ(Dbi().JobList.Count(), 1);
  const THLJob& job = Dbi().JobList.GetItem(0);
  THLJob expected;
  expected.Id = job.Id;
  expected.AgentId = 0;
  expected.AgentIdForHB = 0;
  expected.DiskDriveI = 0;
  expected.HighAlert = false;
  expected.Selected = false;
  expected.NextRunTime = model::kZeroDateTime;
  expected.RenotifyOnFailureTime = model::kZeroDateTime;
  expected.RunEveryXSeconds = 0;
  ExpectSameFields(job, expected);
}

TEST_F(Jobs, UpdateJobCarriesRunNowAndNeverTouchesRunning) {
  // Running is set only in the cache, never in the row.
  THLJob& cached = AddAndLoad(FilledJob("Job"));
  cached.Running = 1;
  struct Case {
    bool recordRunNow;
    int32_t recordRunning;
  } cases[] = {{true, 0}, {false, 0}, {true, 1}, {false, 1}};
  for (const Case& c : cases) {
    THLJob record;
    Dbi().GetJob(cached.Id, record);
    record.RunNow = c.recordRunNow;
    record.Running = c.recordRunning;
    // The record's zero NextRunTime has to reach the cached record, which the check after the
    // update confirms.
    record.NextRunTime = model::kZeroDateTime;
    Dbi().UpdateJob(record);
    EXPECT_EQ(cached.RunNow, c.recordRunNow);
    EXPECT_EQ(cached.Running, 1) << "Running is the cache's own";
    EXPECT_EQ(cached.NextRunTime, model::kZeroDateTime);
  }
  // A copy out of the cache carries no marks, so storing it ends the run-now state.
  cached.RunNow = true;
  THLJob copy;
  // GetJobFromList returns RunNow false and Running 0 whatever the cache holds; every other field
  // is the same.
  Dbi().GetJobFromList(cached.Id, copy);
  EXPECT_FALSE(copy.RunNow);
  EXPECT_EQ(copy.Running, 0);
  ExpectSameFields(copy, cached, {"RunNow", "Running"});
  Dbi().UpdateJob(copy);
  EXPECT_FALSE(cached.RunNow);
  EXPECT_EQ(cached.Running, 1);
}

TEST_F(Jobs, UpdatingAJobThatIsNotCachedWritesTheRowOnly) {
  THLJob stored = FilledJob("Row only");
  stored.Id = AddAndLoad(stored).Id;
  // With the cache cleared, UpdateJob writes the row but does not add the job back to JobList.
  Dbi().JobList.Clear();
  stored.Name = "Renamed";
  Dbi().UpdateJob(stored);
  EXPECT_EQ(Dbi().JobList.Count(), 0);
  EXPECT_EQ(Raw().Single("SELECT Name FROM HLJobs"), "Renamed");
}

TEST_F(Jobs, LoadOrdersByNameAndLookUpsScanTheCache) {
  // There are two jobs named "Alpha", and "beta" is lowercase. The loaded order puts "Gamma"
  // before "beta", so uppercase letters sort first.
  Dbi().AddJob(FilledJob("beta"));
  Dbi().AddJob(FilledJob("Alpha"));
  THLJob heartbeat = FilledJob("Gamma");
  heartbeat.AgentIdForHB = 99;
  heartbeat.JobType = 13;
  Dbi().AddJob(heartbeat);
  Dbi().AddJob(FilledJob("Alpha"));
  Dbi().LoadJobs();
  ASSERT_EQ(Dbi().JobList.Count(), 4);
  std::vector<std::string> names;
  for (int32_t i = 0; i < Dbi().JobList.Count(); ++i) names.push_back(Dbi().JobList.GetItem(i).Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Alpha", "Gamma", "beta"}));  // the database's order

  // GetJobIdByName compares case and all, returns the first cached match and returns -1 when
  // nothing matches.
  EXPECT_EQ(Dbi().GetJobIdByName("Alpha"), Dbi().JobList.GetItem(0).Id);
  EXPECT_EQ(Dbi().GetJobIdByName("ALPHA"), -1);
  // JobNameExists ignores the case of the name.
  EXPECT_TRUE(Dbi().JobNameExists("ALPHA"));
  EXPECT_TRUE(Dbi().JobNameExists("gamma"));
  EXPECT_FALSE(Dbi().JobNameExists("Delta"));
  const int32_t gammaId = Dbi().JobList.GetItem(2).Id;
  // GetHeartbeatJobId finds the job by its AgentIdForHB and returns -1 when none is cached.
  EXPECT_EQ(Dbi().GetHeartbeatJobId(99), gammaId);
  EXPECT_EQ(Dbi().GetHeartbeatJobId(98), -1);
  EXPECT_EQ(Dbi().GetJobName(gammaId), "Gamma");
  // For an unknown Id, GetJobName gives "", GetJobType gives 0 and GetJobFromList leaves the
  // record as it was.
  EXPECT_EQ(Dbi().GetJobName(-5), "");
  EXPECT_EQ(Dbi().GetJobType(gammaId), 13);
  EXPECT_EQ(Dbi().GetJobType(-5), 0);
  THLJob untouched = FilledJob("Untouched");
  Dbi().GetJobFromList(-5, untouched);
  EXPECT_EQ(untouched.Name, "Untouched");
}

TEST_F(Jobs, JobNameExistsFoldsOnlyTheLettersAToZ) {
  // The ASCII letters fold, so "PRüFUNG" matches. 'ü' is not folded to 'Ü', so "PRÜFUNG" does not.
  Dbi().AddJob(FilledJob("Prüfung"));
  Dbi().LoadJobs();
  EXPECT_TRUE(Dbi().JobNameExists("PRüFUNG"));
  EXPECT_FALSE(Dbi().JobNameExists("PRÜFUNG"));
}

TEST_F(Jobs, GetJobReadsDeletedRowsAndLeavesTheRecordForMissingOnes) {
  const int32_t id = AddAndLoad(FilledJob("Doomed")).Id;
  // DeleteJob sets Deleted to 'T'. GetJob still reads that row, but LoadJobs skips it.
  Dbi().DeleteJob(id);
  THLJob read;
  Dbi().GetJob(id, read);
  EXPECT_EQ(read.Name, "Doomed");
  THLJob missing;
  Dbi().GetJob(id + 1000, missing);
  // A default THLJob has Id -1, and a missing row leaves it at -1.
  EXPECT_EQ(missing.Id, -1);
  Dbi().LoadJobs();
  EXPECT_EQ(Dbi().JobList.Count(), 0);
  EXPECT_EQ(Count("HLJobs"), 1) << "soft delete keeps the row";
  EXPECT_EQ(Count("HLJobs", "Deleted = 'T'"), 1);
}

TEST_F(Jobs, DeleteJobFlagsEveryRuleAndAlarmOfTheJobAlsoThoseNotCached) {
  const int32_t id = AddAndLoad(FilledJob("Doomed")).Id;
  const int32_t otherId = AddAndLoad(FilledJob("Other")).Id;
  THLAlarmRule rule;
  rule.JobId = id;
  // One rule belongs to the other job so the test can show it stays active. Two alarms go to the
  // doomed job before the caches load.
  Dbi().AddAlarmRule(rule);
  THLAlarmRule otherRule;
  otherRule.JobId = otherId;
  Dbi().AddAlarmRule(otherRule);
  THLAlarm alarm;
  alarm.JobId = id;
  Dbi().AddAlarm(alarm);
  Dbi().AddAlarm(alarm);
  Dbi().LoadAlarmRules();
  Dbi().LoadAlarms();
  // Rows the caches do not hold: another console's, added after the last load.
  Dbi().AddAlarmRule(rule);
  Dbi().AddAlarm(alarm);
  Dbi().LoadJobs();
  Dbi().DeleteJob(id);

  // None of the doomed job's rules or alarms stay active, not even the ones added after the caches
  // were loaded.
  EXPECT_EQ(Count("HLAlarmRules", "JobId = " + std::to_string(id) + " AND Deleted = 'F'"), 0);
  EXPECT_EQ(Count("HLAlarms", "JobId = " + std::to_string(id) + " AND Deleted = 'F'"), 0);
  EXPECT_EQ(Count("HLAlarmRules", "Deleted = 'F'"), 1) << "the other job's rule stays";
  EXPECT_EQ(Count("HLAlarmRules"), 3) << "rows are flagged, not removed";
  EXPECT_FALSE(Dbi().AlarmRuleExistsForJob(id));
  EXPECT_TRUE(Dbi().AlarmRuleExistsForJob(otherId));
  EXPECT_FALSE(Dbi().AlarmExistsForJob(id));
  // DeleteJob also takes the job out of JobList without a new load.
  ASSERT_EQ(Dbi().JobList.Count(), 1);
  EXPECT_EQ(Dbi().JobList.GetItem(0).Id, otherId);
}

TEST_F(Jobs, DeleteJobFlagsTheRowEvenWhenTheJobIsNotCached) {
  const int32_t id = AddAndLoad(FilledJob("Gone")).Id;
  // The cache is emptied so the check shows that the row is flagged without a cached record.
  Dbi().JobList.Clear();
  Dbi().DeleteJob(id);
  EXPECT_EQ(Count("HLJobs", "Deleted = 'T'"), 1);
}

TEST_F(Jobs, ToggleJobSelectedFlipsTheCachedFlagAndStoresIt) {
  THLJob& cached = AddAndLoad(FilledJob("Tick"));
  ASSERT_FALSE(cached.Selected);
  // Each toggle flips the cached flag and writes it as 'T' or 'F'.
  Dbi().ToggleJobSelected(cached.Id);
  EXPECT_TRUE(cached.Selected);
  EXPECT_EQ(Raw().Single("SELECT Selected FROM HLJobs"), "T");
  Dbi().ToggleJobSelected(cached.Id);
  EXPECT_EQ(Raw().Single("SELECT Selected FROM HLJobs"), "F");
  // A value the toggle never writes shows that an uncached Id changes nothing.
  Raw().Exec("UPDATE HLJobs SET Selected = 'X'");
  Dbi().ToggleJobSelected(cached.Id + 1000);  // not cached: no statement
  EXPECT_EQ(Raw().Single("SELECT Selected FROM HLJobs"), "X");
}

TEST_F(Jobs, AnAgentNameLongerThanItsColumnIsRefusedNamingTheLimitAndNeverCut) {
  THLJob job = FilledJob("Long");
  job.Agent = "HARLUNE-CONSOLE-00021";  // 21 characters, one more than the column holds
  const std::string expected =
      "The agent name \"HARLUNE-CONSOLE-00021\" has 21 characters; the database holds at most 20 for it";
  for (const bool update : {false, true}) {
    try {
      // AddJob and UpdateJob both refuse with the same message before anything is written, so the
      // table stays empty.
      update ? Dbi().UpdateJob(job) : Dbi().AddJob(job);
      FAIL() << "a 21-character agent was stored";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(error.what(), expected);
    }
  }
  EXPECT_EQ(Count("HLJobs"), 0);
  job.Agent.pop_back();  // 20 characters fit
  Dbi().AddJob(job);
  Dbi().LoadJobs();
  ASSERT_EQ(Dbi().JobList.Count(), 1);
  // An agent name that fits is stored in full.
  EXPECT_EQ(Dbi().JobList.GetItem(0).Agent, "HARLUNE-CONSOLE-0002");
}

TEST_F(Jobs, ATooLongTextFailsWithTheDatabaseMessage) {
  THLJob job = FilledJob("Long");
  // HotfixNum has no length check of its own, so the database's truncation error comes through and
  // nothing is stored.
  job.HotfixNum = std::string(51, '1');
  try {
    Dbi().AddJob(job);
    FAIL() << "a 51-character hotfix number was stored";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("truncation"), std::string::npos) << error.what();
  }
  EXPECT_EQ(Count("HLJobs"), 0);
  Dbi().LoadJobs();  // the interface goes on working
}

}  // namespace
}  // namespace harlune::testing
