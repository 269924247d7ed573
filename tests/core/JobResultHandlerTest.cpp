// The result path into a real embedded database: result rows, alarms, the job's last result and
// next run, log lines, redraws, and what happens to answers without a value, deleted jobs and rows
// the database refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <ostream>
#include <string>

#include "console/core/AdminTexts.h"
#include "tests/core/ResultPathFixture.h"

namespace harlune::testing {
namespace {

using core::TJobResultRec;
using model::THLAlarmRule;

using R = TJobResultRec;
using L = THLAlarmRule;

// One parameter row of the ResultRoad test: a job type, the answer field it sets through a member
// pointer, the rule field that judges it, and what the stored row and the success flag must then
// show.
struct RoadCase {
  const char* Name;
  int32_t Type;
  // Points into TJobResultRec, so one test body can write any type's answer field; Value is what
  // gets written there.
  int32_t R::*Field;
  int32_t Value;
  // Points into THLAlarmRule, so AddRule can set the one threshold or expectation the case needs;
  // RuleValue is what it sets.
  int32_t L::*RuleField;
  int32_t RuleValue;
  // Whether the answer should pass the rule; false also means exactly one alarm row, one listed
  // alarm and one alarm shown.
  bool Success;
  const char* ResultCheck;  // a condition on the stored result row
};

// One failing and one passing answer per type; the road of one answer is the same for all.
const RoadCase kRoadCases[] = {
    {"PingFailed", 1, &R::HostReplied, 1, &L::PingResult, 1, false, "PingResultType = 1"},
    {"PingReplied", 1, &R::HostReplied, 0, &L::PingResult, 1, true, "PingResultType = 0"},
    {"FileMustExistNotFound", 2, &R::FileExists, 1, &L::FileExists, 0, false, "FileExists = 'F'"},
    {"FileMustNotExistFound", 3, &R::FileExists, 0, &L::FileExists, 1, false, "FileExists = 'T'"},
    {"FolderTooBig", 4, &R::FolderSize, 150, &L::MaxFolderSize, 100, false, "FolderSize = 150"},
    {"FileSizeFine", 7, &R::FileSize, 50, &L::MaxFileSize, 100, true, "FileSize = 50"},
    {"CpuBusy", 8, &R::CPUUseage, 100, &L::MaxCPUUseage, 99, false, "CPUUseage = 100"},
    {"MemoryFull", 9, &R::MemoryUseage, 95, &L::MaxMemoryUseage, 90, false, "MemoryUseage = 95"},
    {"UptimeLong", 10, &R::DaysUptime, 91, &L::MaxUptime, 90, false, "DaysUptime = 91"},
    {"FileOld", 11, &R::FileAge, 100, &L::MaxFileAge, 99, false, "FileAge = 100"},
    {"WebsiteDown", 12, &R::WebsiteReplied, 1, &L::WebsiteResponded, 1, false, "WebsiteResponded = 'F'"},
    {"HeartbeatDead", 13, &R::AgentReplied, 1, &L::AgentOK, 1, false, "AgentOK = 'F'"},
    {"ServiceStopped", 14, &R::ServiceIsRunning, 1, &L::ServiceIsRunning, 1, false, "ServiceIsRunning = 1"},
    {"HotfixMissing", 15, &R::HotfixIsInstalled, 1, &L::HotfixIsInstalled, 0, false, "HotfixIsInstalled = 1"},
    {"ProcessRunning", 16, &R::ProcessIsRunning, 0, &L::ProcessIsRunning, 1, true, "ProcessIsRunning = 0"},
};

// GoogleTest calls this overload to print a parameter in failure messages, so a failing case shows
// its Name and not the struct's raw bytes.
void PrintTo(const RoadCase& c, std::ostream* os) { *os << c.Name; }

// Runs the fixture's result path once per row of kRoadCases.
class ResultRoad : public ResultPathTest, public ::testing::WithParamInterface<RoadCase> {};

// Selecting the job first makes the handler redraw its charts, which graphsDrawn_ checks at the
// end.
TEST_P(ResultRoad, StoresTheRowRaisesTheAlarmAndMovesTheJobOn) {
  const RoadCase& c = GetParam();
  const int32_t id = AddJobOfType(c.Type);
  AddRule(id, c.RuleField, c.RuleValue);
  selectedJobId_ = id;

  Handle(Answer(id, c.Type, c.Field, c.Value));

  EXPECT_EQ(Count("HLResults", "JobId = " + std::to_string(id) + " AND JobType = " + std::to_string(c.Type)), 1);
  EXPECT_EQ(Count("HLResults", c.ResultCheck), 1) << c.ResultCheck;
  EXPECT_EQ(Count("HLAlarms", "JobId = " + std::to_string(id)), c.Success ? 0 : 1);
  EXPECT_EQ(db_->AlarmList.Count(), c.Success ? 0 : 1);
  EXPECT_EQ(alarmsShown_, c.Success ? 0 : 1);

  // Checks both the in-memory job and its row read back from the database, so a handler that
  // updated only one of them fails here.
  for (const model::THLJob& job : {CachedJob(id), StoredJob(id)}) {
    EXPECT_EQ(job.LastResultSuccess, c.Success);
    EXPECT_NEAR(job.LastRunTime, now_, kSecond);
    EXPECT_NEAR(job.NextRunTime, now_ + 10 * kMinute, kSecond);
  }
  // An answer with a value adds exactly one log line, named after the job; only its image index
  // differs between pass and fail.
  ASSERT_EQ(log_->Count(), 1);
  EXPECT_EQ(log_->Newest().Text, CachedJob(id).Name);
  EXPECT_EQ(log_->Newest().ImageIndex, c.Success ? 36 : 37);
  EXPECT_EQ(log_->Newest().SubItemImageIndex, core::JobLineSubItemImage(c.Type));
  // The handler redraws exactly one grid row and one chart, both for the answering job.
  EXPECT_EQ(rowsRedrawn_, std::vector<int32_t>{id});
  EXPECT_EQ(graphsDrawn_, std::vector<int32_t>{id});
}

// The third argument names each instance after its case, so Name values must stay unique and
// usable as test names.
INSTANTIATE_TEST_SUITE_P(PerType, ResultRoad, ::testing::ValuesIn(kRoadCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// DiskSize is set by hand because Answer fills only the one field it is given; both sizes must
// reach the result row.
TEST_F(ResultPathTest, DiskSpaceStoresBothSizesAndNamesTheGigabytesLeft) {
  const int32_t id = AddJobOfType(6);
  AddRule(id, &L::MinDiskSpace, 10);
  TJobResultRec rec = Answer(id, 6, &R::DiskFree, 9000);
  rec.DiskSize = 50000;
  Handle(rec);
  EXPECT_EQ(Count("HLResults", "DiskSpaceLeft = 9000 AND DiskSize = 50000"), 1);
  EXPECT_EQ(raw_->Single("SELECT Info FROM HLAlarms"), "Min Disk Space Alarm raised - Recorded as 8GB");
  EXPECT_FALSE(CachedJob(id).LastResultSuccess);
}

// The new alarm must be appended to AlarmList with the Id the database gave its row, not a local
// count.
TEST_F(ResultPathTest, AJustRaisedAlarmIsListedWithItsTimeAndTheIdOfItsRow) {
  // A second job's alarm, raised before, so the new row's Id is not simply the first one.
  const int32_t earlier = AddJobOfType(8);
  AddRule(earlier, &L::MaxCPUUseage, 50);
  Handle(Answer(earlier, 8, &R::CPUUseage, 80));
  now_ += kMinute;
  const int32_t id = AddJobOfType(6);
  AddRule(id, &L::MinDiskSpace, 10);
  Handle(Answer(id, 6, &R::DiskFree, 9000));
  ASSERT_EQ(db_->AlarmList.Count(), 2);
  const model::THLAlarm& listed = db_->AlarmList.GetItem(1);
  EXPECT_EQ(listed.JobId, id);
  EXPECT_EQ(std::to_string(listed.Id), raw_->Single("SELECT Id FROM HLAlarms WHERE JobId = " + std::to_string(id)));
  EXPECT_NE(listed.Id, db_->AlarmList.GetItem(0).Id);
  EXPECT_NEAR(listed.AlarmDateTime, now_, kSecond);
  EXPECT_NE(model::DateTimeToFriendlyStr(listed.AlarmDateTime), "------");
  // It can be cleared at once: its row goes.
  db_->DeleteAlarm(listed.Id);
  // Only the earlier job's alarm is left with Deleted = 'F', so the new one can be cleared by the
  // Id it was listed with.
  EXPECT_EQ(Count("HLAlarms", "Deleted = 'F'"), 1);
}

// The second answer at 90% finds the open alarm and adds none: the alarm text still records the
// first value, 80%, and only one alarm is shown, but the job's result is still a failure.
TEST_F(ResultPathTest, ASecondTrippingAnswerRaisesNoSecondAlarmButStillFails) {
  const int32_t id = AddJobOfType(8);
  AddRule(id, &L::MaxCPUUseage, 50);
  Handle(Answer(id, 8, &R::CPUUseage, 80));
  now_ += 10 * kMinute;
  Handle(Answer(id, 8, &R::CPUUseage, 90));
  EXPECT_EQ(Count("HLAlarms"), 1);
  EXPECT_EQ(raw_->Single("SELECT Info FROM HLAlarms"), "Max CPU Useage Alarm raised - Recorded as 80%");
  EXPECT_EQ(Count("HLResults"), 2);
  EXPECT_EQ(alarmsShown_, 1);
  EXPECT_FALSE(StoredJob(id).LastResultSuccess);
  EXPECT_EQ(log_->Newest().ImageIndex, 37);
}

// Only the first rule counts: with it at 500 an answer of 100 passes, though the second rule, at
// 10, would trip.
TEST_F(ResultPathTest, OnlyTheFirstRuleOfAJobCounts) {
  const int32_t id = AddJobOfType(4);
  AddRule(id, &L::MaxFolderSize, 500);  // does not trip
  AddRule(id, &L::MaxFolderSize, 10);   // would trip
  Handle(Answer(id, 4, &R::FolderSize, 100));
  EXPECT_EQ(Count("HLAlarms"), 0);
  EXPECT_TRUE(CachedJob(id).LastResultSuccess);
}

// With no rule a measured value such as a folder size of 999999 counts as success, while a failed
// ping counts as failure; neither raises an alarm, and both store their rows.
TEST_F(ResultPathTest, WithoutARuleMeasuresSucceedAndYesNoChecksFailWithoutAlarm) {
  const int32_t folder = AddJobOfType(4);
  const int32_t ping = AddJobOfType(1);
  Handle(Answer(folder, 4, &R::FolderSize, 999999));
  Handle(Answer(ping, 1, &R::HostReplied, 1));
  EXPECT_TRUE(CachedJob(folder).LastResultSuccess);
  EXPECT_FALSE(CachedJob(ping).LastResultSuccess);
  EXPECT_EQ(Count("HLAlarms"), 0);
  EXPECT_EQ(Count("HLResults"), 2);
}

// Both jobs are accelerated and both fail, but only the ping's next run uses RunEveryXMinutesA,
// counted as seconds: 5 gives now_ + 5 seconds, while the folder job keeps its 10-minute interval.
TEST_F(ResultPathTest, AFailedAcceleratedPingComesBackAfterItsRetrySeconds) {
  model::THLJob ping;
  ping.JobType = 1;
  ping.RunEveryXMinutes = 10;
  ping.Accelerated = true;
  ping.RunEveryXMinutesA = 5;
  const int32_t pingId = AddJob(ping);
  model::THLJob folder = ping;
  folder.JobType = 4;
  const int32_t folderId = AddJob(folder);
  AddRule(folderId, &L::MaxFolderSize, 1);
  Handle(Answer(pingId, 1, &R::HostReplied, 1));
  Handle(Answer(folderId, 4, &R::FolderSize, 5));
  EXPECT_NEAR(StoredJob(pingId).NextRunTime, now_ + 5 * kSecond, kSecond / 2);
  EXPECT_NEAR(StoredJob(folderId).NextRunTime, now_ + 10 * kMinute, kSecond / 2);
}

// An answer without a value (FileAge of -1) stores no row and leaves LastRunTime and
// LastResultSuccess as they were, yet still moves NextRunTime on by the job's 45 seconds, so the
// job is not asked again at once.
TEST_F(ResultPathTest, AnAnswerWithoutValueStoresNothingButWaitsItsInterval) {
  model::THLJob job;
  job.JobType = 11;
  job.RunEveryDurationType = 2;
  job.RunEveryXSeconds = 45;
  job.NextRunTime = now_ - kMinute;
  job.LastRunTime = now_ - kMinute;
  job.LastResultSuccess = true;
  const int32_t id = AddJob(job);
  AddRule(id, &L::MaxFileAge, 1);
  selectedJobId_ = id;

  Handle(Answer(id, 11, &R::FileAge, -1));

  EXPECT_EQ(Count("HLResults"), 0);
  EXPECT_EQ(Count("HLAlarms"), 0);
  EXPECT_EQ(log_->Count(), 0);
  EXPECT_TRUE(graphsDrawn_.empty());
  for (const model::THLJob& stored : {CachedJob(id), StoredJob(id)}) {
    EXPECT_NEAR(stored.NextRunTime, now_ + 45 * kSecond, kSecond / 2);
    EXPECT_NEAR(stored.LastRunTime, now_ - kMinute, kSecond / 2);
    EXPECT_TRUE(stored.LastResultSuccess);
  }
}

// A heartbeat whose agent did not reply is a failed result: the result row, the alarm text and the
// notification for the user all record it.
TEST_F(ResultPathTest, ADeadHeartbeatIsAFailedAnswer) {
  const int32_t id = AddJobOfType(13, true);
  AddRule(id, &L::AgentOK, 1);
  AddUser("ann", true);
  Handle(Answer(id, 13, &R::AgentReplied, 1));
  EXPECT_EQ(Count("HLResults", "AgentOK = 'F'"), 1);
  EXPECT_EQ(raw_->Single("SELECT Info FROM HLAlarms"),
            "Agent heartbeat Result Alarm raised - Recorded as Agent failed to respond");
  EXPECT_EQ(Count("HLNotifications", "SuccessfulResult = 'F'"), 1);
}

// Type 5 and the unknown type 42 store nothing and log nothing; each only redraws the charts when
// its job is the selected one, so the answer for id + 1 draws nothing and two draws are expected.
TEST_F(ResultPathTest, AnUncTypeOrUnknownTypeOnlyRedrawsTheSelectedJobsCharts) {
  const int32_t id = AddJobOfType(5);
  selectedJobId_ = id;
  Handle(Answer(id, 5, &R::FolderSize, 3));
  Handle(Answer(id, 42, &R::FolderSize, 3));
  Handle(Answer(id + 1, 5, &R::FolderSize, 3));  // not the selected job
  EXPECT_EQ(graphsDrawn_, (std::vector<int32_t>{id, id}));
  EXPECT_EQ(Count("HLResults"), 0);
  EXPECT_EQ(log_->Count(), 0);
  EXPECT_TRUE(rowsRedrawn_.empty());
}

// With no job row the answer still stores its result and raises the alarm from the rule, but the
// log line has no name and no grid row is redrawn.
TEST_F(ResultPathTest, AnAnswerForADeletedJobStoresItsRowOnly) {
  const int32_t gone = 987654;
  AddRule(gone, &L::PingResult, 1);
  Handle(Answer(gone, 1, &R::HostReplied, 1));
  EXPECT_EQ(Count("HLResults", "JobId = 987654"), 1);
  EXPECT_EQ(Count("HLAlarms", "JobId = 987654"), 1);
  ASSERT_EQ(log_->Count(), 1);
  EXPECT_EQ(log_->Newest().Text, "");
  EXPECT_TRUE(rowsRedrawn_.empty());
  EXPECT_EQ(Count("HLJobs"), 0);
}

// With the job's result and notification rows refused, the log keeps the job's own line, then one
// condensed line for both users' notifications, then the result-row failure; the job's update is a
// separate statement and still succeeds.
TEST_F(ResultPathTest, RowsTheDatabaseRefusesAreNamedInTheLog) {
  const int32_t id = AddJobOfType(1, true);
  AddUser("ann", true);
  AddUser("bob", true);
  RejectRowsOfJob(id);
  Handle(Answer(id, 1, &R::HostReplied, 0));
  DropTestTriggers();

  const std::string name = CachedJob(id).Name;
  EXPECT_EQ(Count("HLResults"), 0);
  EXPECT_EQ(Count("HLNotifications"), 0);
  std::vector<std::string> texts;
  for (int i = 0; i < log_->Count(); ++i) texts.push_back(log_->Line(i).Text);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       name, "2 notification(s) of the job \"" + name + "\" could not be stored",
                       core::text::AnswerNotStored(name, id, core::text::kResultRowNotStored)}));
  EXPECT_EQ(log_->Newest().ImageIndex, 19);
  // The job itself is still updated.
  EXPECT_TRUE(StoredJob(id).LastResultSuccess);
}

// The result row is written before the alarm; when the alarm insert fails the handler swallows the
// error, keeps the alarm out of AlarmList and skips the job update.
TEST_F(ResultPathTest, AnAlarmThatCannotBeStoredLeavesTheCacheAndStopsTheAnswer) {
  const int32_t id = AddJobOfType(9);
  AddRule(id, &L::MaxMemoryUseage, 10);
  RejectStatements("HLAlarms", "INSERT");
  EXPECT_NO_THROW(Handle(Answer(id, 9, &R::MemoryUseage, 50)));
  DropTestTriggers();

  EXPECT_EQ(db_->AlarmList.Count(), 0);
  EXPECT_EQ(alarmsShown_, 0);
  EXPECT_EQ(Count("HLResults"), 1);
  // The job update after the alarm test did not run; the answer counts as lost.
  ASSERT_EQ(log_->Count(), 1);
  const std::string& line = log_->Newest().Text;
  EXPECT_EQ(line.rfind("The answer of the job \"" + CachedJob(id).Name + "\" (Id " + std::to_string(id) +
                           ") could not be stored: ",
                       0),
            0u)
      << line;
  EXPECT_NE(line.find("rejected by the test"), std::string::npos) << line;
  EXPECT_EQ(line.find('\n'), std::string::npos) << "one line";
  // LastRunTime stays zero because the update never ran, yet the cached job is still pushed at
  // least one interval ahead, as for any lost answer.
  EXPECT_EQ(StoredJob(id).LastRunTime, model::kZeroDateTime);
  EXPECT_GE(CachedJob(id).NextRunTime, now_ + 10 * kMinute - kSecond);
}

// While the database takes no answers, each job waits its interval, never less than a minute, and
// the lost answers make one line; the first answer stored again adds the count of the others.
TEST_F(ResultPathTest, LostAnswersWaitTheirIntervalAndAreLoggedCondensed) {
  // Wait is the shortest delay each job must see: its interval, but never less than a minute.
  struct TCase {
    int32_t DurationType, Minutes, Seconds;
    double Wait;  // at least this long before the job is due again
  };
  const TCase cases[] = {
      {2, 0, 20, kMinute},        // a 20-second job waits a minute
      {2, 0, 90, 90 * kSecond},   // a 90-second job its interval
      {0, 5, 0, 5 * kMinute},     // a 5-minute job its interval
  };
  std::vector<int32_t> ids;
  for (const TCase& c : cases) {
    model::THLJob job;
    job.JobType = 9;
    job.RunEveryDurationType = c.DurationType;
    job.RunEveryXMinutes = c.Minutes;
    job.RunEveryXSeconds = c.Seconds;
    job.NextRunTime = now_;
    ids.push_back(AddJob(job));
  }
  // Both the result insert and the job update are refused, so every answer below is lost.
  RejectStatements("HLResults", "INSERT");
  RejectStatements("HLJobs", "UPDATE");
  // Three answers for each of three jobs gives nine lost answers; each job's next run must fall
  // within a second of its Wait.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    for (int answer = 0; answer < 3; ++answer) Handle(Answer(ids[i], 9, &R::MemoryUseage, 50));
    EXPECT_GE(CachedJob(ids[i]).NextRunTime, now_ + cases[i].Wait - kSecond) << i;
    EXPECT_LE(CachedJob(ids[i]).NextRunTime, now_ + cases[i].Wait + kSecond) << i;
  }
  DropTestTriggers();
  const auto notStored = [this] {
    int count = 0;
    for (int i = 0; i < log_->Count(); ++i) count += log_->Line(i).Text.rfind("The answer of the job", 0) == 0;
    return count;
  };
  // The nine losses produce a single log line, not one each.
  EXPECT_EQ(notStored(), 1);
  Handle(Answer(ids[0], 9, &R::MemoryUseage, 50));
  // The first stored answer logs the count of the other losses: nine lost, minus the first already
  // logged, gives 8.
  EXPECT_EQ(log_->Newest().Text, core::text::AnswersNotStoredAgain(8));
  EXPECT_EQ(Count("HLResults"), 1);
  // A later lost answer is a new failure with a line of its own.
  RejectStatements("HLResults", "INSERT");
  Handle(Answer(ids[1], 9, &R::MemoryUseage, 50));
  DropTestTriggers();
  EXPECT_EQ(notStored(), 2);
}

}  // namespace
}  // namespace harlune::testing
