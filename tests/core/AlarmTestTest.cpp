// The per-type reading of an answer: missing values, result rows, the alarm test with its texts and
// the answer's one success.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/core/AlarmTest.h"

using namespace harlune::core;
using harlune::model::THLAlarmRule;
using harlune::model::THLResult;

namespace {

using Field = int32_t TJobResultRec::*;
using RuleField = int32_t THLAlarmRule::*;

// Every answer gets job id 7, the id Rule gives its rules, and only the field named by the member
// pointer is set; the rest keep what TJobResultRec starts with.
TJobResultRec Answer(int32_t type, Field field, int32_t value) {
  TJobResultRec rec;
  rec.JobId = 7;
  rec.JobType = type;
  rec.*field = value;
  return rec;
}

// A job type 6 answer, the one kind here that carries two values, the free space and the disk's
// size.
TJobResultRec DiskAnswer(int32_t freeMB, int32_t sizeMB) {
  TJobResultRec rec = Answer(6, &TJobResultRec::DiskFree, freeMB);
  rec.DiskSize = sizeMB;
  return rec;
}

// A rule for job 7 with one limit set; the tables pass std::nullopt where a job has no rule.
std::optional<THLAlarmRule> Rule(RuleField field, int32_t value) {
  THLAlarmRule rule;
  rule.JobId = 7;
  rule.*field = value;
  return rule;
}

// Tripped and Info are what TestAlarmRule must return for the row built from Rec; Success is what
// AnswerSuccess must return for Rec and Rule.
struct AlarmCase {
  const char* Name;
  TJobResultRec Rec;
  std::optional<THLAlarmRule> Rule;
  bool Tripped;
  std::string Info;
  bool Success;
};

// GoogleTest prints a parameter through PrintTo, so a failing case shows its name rather than raw
// bytes.
void PrintTo(const AlarmCase& c, std::ostream* os) { *os << c.Name; }

using R = TJobResultRec;
using L = THLAlarmRule;

// Built once, on the first call, and read by ValuesIn. For disks free space is compared with the
// limit times 1024: a limit of 10 needs 10240, so 10239 trips and is recorded as 9GB, rounded
// down, and 9000 as 8GB. A limit of 3,000,000 gives 3,072,000,000, beyond int32_t, and must still
// trip, recorded as 10GB.
const std::vector<AlarmCase>& AlarmCases() {
  // Limits are strict: a value equal to the limit trips nothing, one past it trips. For yes/no
  // answers 0 is the good answer. Without a rule nothing trips, yet a bad yes/no answer is still
  // no success while any measure is. Type 5 neither trips nor succeeds.
  static const std::vector<AlarmCase> cases = {
      {"PingFailed", Answer(1, &R::HostReplied, 1), Rule(&L::PingResult, 1), true,
       "Ping Result Alarm raised - Recorded as ping failed", false},
      {"PingReplied", Answer(1, &R::HostReplied, 0), Rule(&L::PingResult, 1), false, "", true},
      {"PingFailedNoRule", Answer(1, &R::HostReplied, 1), std::nullopt, false, "", false},
      {"FileMustExistMissing", Answer(2, &R::FileExists, 1), Rule(&L::FileExists, 0), true,
       "File Must Exist Alarm raised - Recorded as File Not Found", false},
      {"FileMustExistPresent", Answer(2, &R::FileExists, 0), Rule(&L::FileExists, 0), false, "", true},
      {"FileMustExistMissingNoRule", Answer(2, &R::FileExists, 1), std::nullopt, false, "", false},
      {"FileMustExistPresentNoRule", Answer(2, &R::FileExists, 0), std::nullopt, false, "", true},
      {"FileMustNotExistFound", Answer(3, &R::FileExists, 0), Rule(&L::FileExists, 1), true,
       "File Must Not Exist Alarm raised - Recorded as File Found", false},
      {"FileMustNotExistAbsent", Answer(3, &R::FileExists, 1), Rule(&L::FileExists, 1), false, "", true},
      {"FileMustNotExistFoundNoRule", Answer(3, &R::FileExists, 0), std::nullopt, false, "", false},
      {"FileMustNotExistAbsentNoRule", Answer(3, &R::FileExists, 1), std::nullopt, false, "", true},
      {"FolderAboveLimit", Answer(4, &R::FolderSize, 101), Rule(&L::MaxFolderSize, 100), true,
       "Folder Size Alarm raised - Recorded as Folder Size > 100Mb", false},
      {"FolderAtLimit", Answer(4, &R::FolderSize, 100), Rule(&L::MaxFolderSize, 100), false, "", true},
      {"FolderNoRule", Answer(4, &R::FolderSize, 999999), std::nullopt, false, "", true},
      {"DiskBelowLimit", DiskAnswer(9000, 50000), Rule(&L::MinDiskSpace, 10), true,
       "Min Disk Space Alarm raised - Recorded as 8GB", false},
      {"DiskOneMBBelowLimit", DiskAnswer(10239, 50000), Rule(&L::MinDiskSpace, 10), true,
       "Min Disk Space Alarm raised - Recorded as 9GB", false},
      {"DiskAtLimit", DiskAnswer(10240, 50000), Rule(&L::MinDiskSpace, 10), false, "", true},
      {"DiskHugeLimitDoesNotOverflow", DiskAnswer(10240, 50000), Rule(&L::MinDiskSpace, 3'000'000), true,
       "Min Disk Space Alarm raised - Recorded as 10GB", false},
      {"FileSizeAboveLimit", Answer(7, &R::FileSize, 101), Rule(&L::MaxFileSize, 100), true,
       "File Size Alarm raised - Recorded as File Size > 100Mb", false},
      {"FileSizeAtLimit", Answer(7, &R::FileSize, 100), Rule(&L::MaxFileSize, 100), false, "", true},
      {"CpuAboveLimit", Answer(8, &R::CPUUseage, 100), Rule(&L::MaxCPUUseage, 99), true,
       "Max CPU Useage Alarm raised - Recorded as 100%", false},
      {"CpuAtLimit", Answer(8, &R::CPUUseage, 99), Rule(&L::MaxCPUUseage, 99), false, "", true},
      {"MemoryAboveLimit", Answer(9, &R::MemoryUseage, 91), Rule(&L::MaxMemoryUseage, 90), true,
       "Max Memory Useage Alarm raised - Recorded as Memory Useage > 90%", false},
      {"MemoryAtLimit", Answer(9, &R::MemoryUseage, 90), Rule(&L::MaxMemoryUseage, 90), false, "", true},
      {"UptimeAboveLimit", Answer(10, &R::DaysUptime, 91), Rule(&L::MaxUptime, 90), true,
       "Max Days Uptime Alarm raised - Recorded as 91 day(s)", false},
      {"UptimeAtLimit", Answer(10, &R::DaysUptime, 90), Rule(&L::MaxUptime, 90), false, "", true},
      {"FileAgeAboveLimit", Answer(11, &R::FileAge, 100), Rule(&L::MaxFileAge, 99), true,
       "Max File Age Alarm raised - Recorded as 100 day(s)", false},
      {"FileAgeAtLimit", Answer(11, &R::FileAge, 99), Rule(&L::MaxFileAge, 99), false, "", true},
      {"WebsiteDown", Answer(12, &R::WebsiteReplied, 1), Rule(&L::WebsiteResponded, 1), true,
       "Website Result Alarm raised - Recorded as Website is not responding", false},
      {"WebsiteUp", Answer(12, &R::WebsiteReplied, 0), Rule(&L::WebsiteResponded, 1), false, "", true},
      {"HeartbeatDead", Answer(13, &R::AgentReplied, 1), Rule(&L::AgentOK, 1), true,
       "Agent heartbeat Result Alarm raised - Recorded as Agent failed to respond", false},
      {"HeartbeatAlive", Answer(13, &R::AgentReplied, 0), Rule(&L::AgentOK, 1), false, "", true},
      {"ServiceStopped", Answer(14, &R::ServiceIsRunning, 1), Rule(&L::ServiceIsRunning, 1), true,
       "Service Result Alarm raised - Recorded as service is not running", false},
      {"ServiceRunning", Answer(14, &R::ServiceIsRunning, 0), Rule(&L::ServiceIsRunning, 1), false, "", true},
      {"HotfixMissing", Answer(15, &R::HotfixIsInstalled, 1), Rule(&L::HotfixIsInstalled, 0), true,
       "Hotfix Result Alarm raised - Recorded as Hotfix is not installed", false},
      {"HotfixInstalled", Answer(15, &R::HotfixIsInstalled, 0), Rule(&L::HotfixIsInstalled, 0), false, "", true},
      {"ProcessStopped", Answer(16, &R::ProcessIsRunning, 1), Rule(&L::ProcessIsRunning, 1), true,
       "Process Running Result Alarm raised - Recorded as Process is not running", false},
      {"ProcessRunning", Answer(16, &R::ProcessIsRunning, 0), Rule(&L::ProcessIsRunning, 1), false, "", true},
      {"UncTypeNeverTrips", Answer(5, &R::FolderSize, 5), Rule(&L::MaxFolderSize, 1), false, "", false},
  };
  return cases;
}

class AlarmRuleTable : public ::testing::TestWithParam<AlarmCase> {};

TEST_P(AlarmRuleTable, TripsWithItsTextAndAgreesWithSuccess) {
  const AlarmCase& c = GetParam();
  // The alarm is tested on the row MakeResultRow builds, not on the record, so each case also
  // checks that the row carries the answer; 1.0 is only the run time.
  const THLResult row = MakeResultRow(c.Rec, 1.0);
  const TAlarmTestOutcome outcome = TestAlarmRule(row, c.Rule);
  EXPECT_EQ(outcome.Tripped, c.Tripped);
  EXPECT_EQ(outcome.Info, c.Info);
  // AnswerSuccess reads the record and the rule directly and must agree with the table even where
  // there is no rule.
  EXPECT_EQ(AnswerSuccess(c.Rec, c.Rule), c.Success);
  // No value in this table counts as missing, so every verdict comes from a real value.
  EXPECT_FALSE(ValueMissing(c.Rec));
}

// The case's Name becomes the test's name, so names must stay unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(PerType, AlarmRuleTable, ::testing::ValuesIn(AlarmCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

struct MissingCase {
  const char* Name;
  TJobResultRec Rec;
  bool Missing;
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.Name; }

class MissingValueTable : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingValueTable, ReadsTheTypesOwnField) { EXPECT_EQ(ValueMissing(GetParam().Rec), GetParam().Missing); }

// A yes/no answer of 2 and a measure of -1 count as missing. Disk answers are judged by DiskSize
// alone, so a DiskFree of -1 is not missing; a heartbeat of 1 is a failed answer, not a missing
// one; a folder of 0 is a value. Type 5 and unknown types never count as missing.
INSTANTIATE_TEST_SUITE_P(
    PerType, MissingValueTable,
    ::testing::Values(MissingCase{"Ping", Answer(1, &R::HostReplied, 2), true},
                      MissingCase{"FileMustExist", Answer(2, &R::FileExists, 2), true},
                      MissingCase{"FileMustNotExist", Answer(3, &R::FileExists, 2), true},
                      MissingCase{"Folder", Answer(4, &R::FolderSize, -1), true},
                      MissingCase{"DiskSizeMissing", DiskAnswer(5000, -1), true},
                      MissingCase{"DiskFreeMissingIsNotTested", DiskAnswer(-1, 5000), false},
                      MissingCase{"FileSize", Answer(7, &R::FileSize, -1), true},
                      MissingCase{"Cpu", Answer(8, &R::CPUUseage, -1), true},
                      MissingCase{"Memory", Answer(9, &R::MemoryUseage, -1), true},
                      MissingCase{"Uptime", Answer(10, &R::DaysUptime, -1), true},
                      MissingCase{"FileAge", Answer(11, &R::FileAge, -1), true},
                      MissingCase{"Website", Answer(12, &R::WebsiteReplied, 2), true},
                      MissingCase{"Heartbeat", Answer(13, &R::AgentReplied, 2), true},
                      MissingCase{"DeadHeartbeatIsAFailedValue", Answer(13, &R::AgentReplied, 1), false},
                      MissingCase{"Service", Answer(14, &R::ServiceIsRunning, 2), true},
                      MissingCase{"Hotfix", Answer(15, &R::HotfixIsInstalled, 2), true},
                      MissingCase{"Process", Answer(16, &R::ProcessIsRunning, 2), true},
                      MissingCase{"ZeroFolderIsAValue", Answer(4, &R::FolderSize, 0), false},
                      MissingCase{"UncType", Answer(5, &R::FolderSize, -1), false},
                      MissingCase{"UnknownType", Answer(99, &R::FolderSize, -1), false}),
    [](const auto& info) { return std::string(info.param.Name); });

// The disk row copies job id, type, run time, free space and disk size; columns of other types
// hold -1 for measures and 2 for yes/no answers, and Id is -1.
TEST(ResultRow, CarriesTheAnswerOfItsTypeOnly) {
  const THLResult disk = MakeResultRow(DiskAnswer(9000, 50000), 2.5);
  EXPECT_EQ(disk.JobId, 7);
  EXPECT_EQ(disk.JobType, 6);
  EXPECT_DOUBLE_EQ(disk.LastRunTime, 2.5);
  EXPECT_EQ(disk.DiskSpaceLeft, 9000);
  EXPECT_EQ(disk.DiskSize, 50000);
  EXPECT_EQ(disk.FolderSize, -1);
  EXPECT_EQ(disk.PingResultType, 2);
  EXPECT_EQ(disk.Id, -1);

  // A yes/no answer other than 0 is recorded as "no".
  EXPECT_EQ(MakeResultRow(Answer(1, &R::HostReplied, 5), 0).PingResultType, 1);
  // A heartbeat answer of 0 is kept as 0 in AgentOK.
  EXPECT_EQ(MakeResultRow(Answer(13, &R::AgentReplied, 0), 0).AgentOK, 0);
  // A type 3 answer keeps the agent's FileExists value as sent, not turned around for the
  // must-not-exist check.
  EXPECT_EQ(MakeResultRow(Answer(3, &R::FileExists, 1), 0).FileExists, 1);

  // Type 5 carries no folder size into the row even when the answer has one.
  const THLResult unc = MakeResultRow(Answer(5, &R::FolderSize, 5), 0);
  EXPECT_EQ(unc.FolderSize, -1);
}

// Types 2 and 3 fall under Measure although their answers are 0 or 1; type 5, zero, negative and
// unknown types are Other.
TEST(CheckKind, SplitsTheTypes) {
  for (int type : {1, 12, 13, 14, 15, 16}) EXPECT_EQ(CheckKindOf(type), TCheckKind::YesNo) << type;
  for (int type : {2, 3, 4, 6, 7, 8, 9, 10, 11}) EXPECT_EQ(CheckKindOf(type), TCheckKind::Measure) << type;
  for (int type : {-1, 0, 5, 17, 100}) EXPECT_EQ(CheckKindOf(type), TCheckKind::Other) << type;
}

}  // namespace
