// Alarms and alarm rules: round trips, the yes/no mapping, soft delete, the cache look-ups.

#include <gtest/gtest.h>

#include "console/model/DateTime.h"
#include "tests/persistence/PersistenceFixture.h"
#include "tests/persistence/RecordFields.h"

namespace harlune::testing {
namespace {

using model::EncodeDateTime;
using model::THLAlarm;
using model::THLAlarmRule;

// Every stored field gets a distinct non-default value, so a swapped or unread column shows up.
// The yes/no fields mix 0, 1 and 2.
THLAlarmRule FilledRule(int32_t jobId) {
  THLAlarmRule rule;
  rule.AgentOK = 0;
  rule.ConsecutiveResults = 3;
  rule.Desc = "Disk below limit";
  rule.FileExists = 1;
  rule.JobId = jobId;
  rule.MaxCPUUseage = 91;
  rule.MinDiskSpace = 12;
  rule.MaxFileAge = 30;
  rule.MinFileSize = 5;
  rule.MaxFileSize = 500;
  rule.MinFolderSize = 6;
  rule.MaxFolderSize = 600;
  rule.MaxMemoryUseage = 92;
  rule.MaxUptime = 40;
  rule.PingResult = 1;
  rule.ProcessIsRunning = 1;
  rule.ServiceIsRunning = 2;
  rule.WebsiteResponded = 0;
  return rule;
}

class AlarmRules : public PersistenceTest {
 protected:
  // Returns a reference into AlarmRuleList, which only stays valid until the list is loaded again.
  const THLAlarmRule& AddAndLoad(const THLAlarmRule& rule) {
    Dbi().AddAlarmRule(rule);
    Dbi().LoadAlarmRules();
    return Dbi().AlarmRuleList.GetItem(Dbi().AlarmRuleList.Count() - 1);
  }
};

TEST_F(AlarmRules, EveryStoredFieldAndTheFileAgeLimitReadBack) {
  const THLAlarmRule stored = FilledRule(5);
  const THLAlarmRule& loaded = AddAndLoad(stored);
  // Only Id differs, since the database assigns it.
  ExpectSameFields(loaded, stored, {"Id"});
  THLAlarmRule changed = loaded;
  changed.MaxFileAge = 7;
  changed.Desc = "changed";
  changed.MaxUptime = 41;
  Dbi().UpdateAlarmRule(changed);
  THLAlarmRule read;
  Dbi().GetAlarmRule(changed.Id, read);
  // GetAlarmRule reads every field back, including the changed file-age limit.
  ExpectSameFields(read, changed);
  EXPECT_EQ(Raw().Single("SELECT Deleted FROM HLAlarmRules"), "F");
}

// The three one-character answers: stored "T" for 0 and "F" otherwise, read back 0 or 1.
// A database created at the current version keeps the limit in "MaxFilaAge", one upgraded from
// version 0 in "MaxFileAge"; with neither column the limit is not stored and reads as 0.
TEST_F(AlarmRules, TheFileAgeLimitUsesWhicheverColumnTheDatabaseHas) {
  // Renames the column for one case and back afterwards, also when the case fails.
  struct RenamedColumn {
    RawDatabase& raw;
    std::string name;
    // The rename back sits in the destructor, so it runs even when an ASSERT leaves the loop
    // early.
    RenamedColumn(RawDatabase& r, std::string to) : raw(r), name(std::move(to)) {
      raw.Exec("ALTER TABLE HLAlarmRules ALTER COLUMN MaxFilaAge TO " + name);
    }
    ~RenamedColumn() { raw.Exec("ALTER TABLE HLAlarmRules ALTER COLUMN " + name + " TO MaxFilaAge"); }
  };
  struct Case {
    const char* column;
    bool stored;
  } cases[] = {{"MaxFilaAge", true}, {"MaxFileAge", true}, {"NoFileAgeLimit", false}};
  for (const Case& c : cases) {
    Raw().Exec("DELETE FROM HLAlarmRules");
    std::unique_ptr<RenamedColumn> renamed;
    // The column already has its usual name, so that case needs no rename.
    if (std::string(c.column) != "MaxFilaAge") renamed = std::make_unique<RenamedColumn>(Raw(), c.column);
    auto dbi = NewConnectedInterface();  // finds the column afresh
    dbi->AddAlarmRule(FilledRule(5));
    dbi->LoadAlarmRules();
    ASSERT_EQ(dbi->AlarmRuleList.Count(), 1);
    THLAlarmRule rule = dbi->AlarmRuleList.GetItem(0);
    // Traced: where a column exists, 30 is stored and later 12. With neither column both reads
    // give 0.
    EXPECT_EQ(rule.MaxFileAge, c.stored ? 30 : 0) << c.column;
    rule.MaxFileAge = 12;
    dbi->UpdateAlarmRule(rule);
    THLAlarmRule read;
    dbi->GetAlarmRule(rule.Id, read);
    EXPECT_EQ(read.MaxFileAge, c.stored ? 12 : 0) << c.column;
  }
}

TEST_F(AlarmRules, YesNoAnswersMapToTAndF) {
  struct Case {
    int32_t stored;
    const char* column;
    int32_t readBack;
  } cases[] = {{0, "T", 0}, {1, "F", 1}, {2, "F", 1}, {-1, "F", 1}};
  // Traced: 0 is stored as "T" and read as 0, while 2 and -1 are stored as "F" and read as 1.
  for (const Case& c : cases) {
    Raw().Exec("DELETE FROM HLAlarmRules");
    THLAlarmRule rule = FilledRule(1);
    rule.AgentOK = rule.FileExists = rule.WebsiteResponded = c.stored;
    const THLAlarmRule& loaded = AddAndLoad(rule);
    EXPECT_EQ(Raw().Rows("SELECT AgentOK, FileExists, WebsiteResponded FROM HLAlarmRules"),
              (std::vector<std::vector<std::string>>{{c.column, c.column, c.column}}))
        << c.stored;
    EXPECT_EQ(loaded.AgentOK, c.readBack) << c.stored;
    EXPECT_EQ(loaded.FileExists, c.readBack) << c.stored;
    EXPECT_EQ(loaded.WebsiteResponded, c.readBack) << c.stored;
  }
}

TEST_F(AlarmRules, NullColumnsReadAsZeroAndAnswersAsNo) {
  Raw().Exec("insert into HLAlarmRules (Deleted) values ('F')");
  Dbi().LoadAlarmRules();
  ASSERT_EQ(Dbi().AlarmRuleList.Count(), 1);
  THLAlarmRule expected;
  expected.Id = Dbi().AlarmRuleList.GetItem(0).Id;
  // A NULL yes/no column is not "T", so it reads as 1. Numbers and texts read as 0 and empty,
  // matching a default THLAlarmRule.
  expected.AgentOK = expected.FileExists = expected.WebsiteResponded = 1;
  expected.JobId = 0;
  ExpectSameFields(Dbi().AlarmRuleList.GetItem(0), expected);
}

TEST_F(AlarmRules, SoftDeleteHidesTheRuleFromTheLoadButNotFromGetAlarmRule) {
  const int32_t id = AddAndLoad(FilledRule(5)).Id;
  // Deleting sets Deleted to 'T' and keeps the row. The second call, with an Id that has no row,
  // changes nothing.
  Dbi().DeleteAlarmRule(id);
  Dbi().DeleteAlarmRule(id + 1000);  // no such row: nothing happens
  EXPECT_EQ(Dbi().AlarmRuleList.Count(), 1) << "the cache is not changed";
  Dbi().LoadAlarmRules();
  EXPECT_EQ(Dbi().AlarmRuleList.Count(), 0);
  EXPECT_EQ(Count("HLAlarmRules"), 1);
  THLAlarmRule read;
  Dbi().GetAlarmRule(id, read);
  EXPECT_EQ(read.Desc, "Disk below limit");
  // Storing a deleted rule does not bring it back.
  Dbi().UpdateAlarmRule(read);
  EXPECT_EQ(Raw().Single("SELECT Deleted FROM HLAlarmRules"), "T");
  THLAlarmRule untouched = FilledRule(9);
  Dbi().GetAlarmRule(id + 1000, untouched);
  // With no row for the Id, the target keeps its own JobId of 9.
  EXPECT_EQ(untouched.JobId, 9);
}

TEST_F(AlarmRules, TheFirstCachedRuleOfAJobDecides) {
  THLAlarmRule first = FilledRule(5);
  first.Desc = "first";
  THLAlarmRule second = FilledRule(5);
  second.Desc = "second";
  Dbi().AddAlarmRule(first);
  Dbi().AddAlarmRule(second);
  // AlarmRuleExistsForJob only searches AlarmRuleList, so rules still have to be loaded.
  EXPECT_FALSE(Dbi().AlarmRuleExistsForJob(5)) << "not cached before the load";
  Dbi().LoadAlarmRules();
  EXPECT_TRUE(Dbi().AlarmRuleExistsForJob(5));
  EXPECT_FALSE(Dbi().AlarmRuleExistsForJob(6));
  THLAlarmRule copy;
  Dbi().GetAlarmRuleForJob(5, copy);
  // Both rules have job 5, and the copy equals the first cached one.
  ExpectSameFields(copy, Dbi().AlarmRuleList.GetItem(0));
  THLAlarmRule untouched = FilledRule(77);
  Dbi().GetAlarmRuleForJob(6, untouched);
  // When no cached rule has the job, the target is left as it was.
  EXPECT_EQ(untouched.JobId, 77);
}

TEST_F(AlarmRules, CopyAlarmRuleCopiesEveryFieldIncludingTheMemoryOnlyOne) {
  THLAlarmRule source = FilledRule(3);
  source.Id = 12;
  source.HotfixIsInstalled = 1;
  THLAlarmRule target;
  // CopyAlarmRule is static and also copies HotfixIsInstalled, which is never stored.
  model::TDBInterface::CopyAlarmRule(source, target);
  ExpectSameFields(target, source);
}

using Alarms = PersistenceTest;

TEST_F(Alarms, AddStampsTheClockAndStoresUnreadWhateverTheRecordHolds) {
  const model::TDateTime stamp = EncodeDateTime({2026, 5, 6, 7, 8, 9, 100});
  // Clock is a replaceable function that AddAlarm uses for the time stamp, so the test can fix it.
  Dbi().Clock = [&] { return stamp; };
  THLAlarm alarm;
  alarm.JobId = 4;
  alarm.HasBeenRead = true;
  alarm.AlarmDateTime = EncodeDateTime({2000, 1, 1, 0, 0, 0, 0});
  alarm.Info = "Disk C low";
  Dbi().AddAlarm(alarm);
  EXPECT_FALSE(Dbi().AlarmExistsForJob(4)) << "not cached before the load";
  Dbi().LoadAlarms();
  ASSERT_EQ(Dbi().AlarmList.Count(), 1);
  const THLAlarm& loaded = Dbi().AlarmList.GetItem(0);
  // The aggregate's order is Id, AlarmDateTime, HasBeenRead, JobId, Info. AddAlarm ignores the
  // record's time and read flag and uses the clock and false instead.
  ExpectSameFields(loaded, THLAlarm{loaded.Id, stamp, false, 4, "Disk C low"});
  EXPECT_EQ(Raw().Rows("SELECT Deleted, HasBeenRead FROM HLAlarms"), (std::vector<std::vector<std::string>>{{"F", "F"}}));
  EXPECT_TRUE(Dbi().AlarmExistsForJob(4));
  EXPECT_FALSE(Dbi().AlarmExistsForJob(5));
}

TEST_F(Alarms, LoadGivesTheNewestFirstAndSkipsDeletedOnes) {
  const double days[] = {10.5, 12.25, 11.0};
  for (double day : days) {
    // Times are day counts with fractions, so each alarm gets a distinct time from its day value.
    Dbi().Clock = [day] { return 46000.0 + day; };
    THLAlarm alarm;
    alarm.Info = std::to_string(day);
    Dbi().AddAlarm(alarm);
  }
  Dbi().LoadAlarms();
  ASSERT_EQ(Dbi().AlarmList.Count(), 3);
  // Newest first, the order is 46012.25, 46011.0, then 46010.5.
  EXPECT_EQ(Dbi().AlarmList.GetItem(0).AlarmDateTime, 46012.25);
  EXPECT_EQ(Dbi().AlarmList.GetItem(2).AlarmDateTime, 46010.5);
  // Deletes the middle alarm, 46011.0. The negative Id matches no row and changes nothing.
  Dbi().DeleteAlarm(Dbi().AlarmList.GetItem(1).Id);
  Dbi().DeleteAlarm(-3);
  Dbi().LoadAlarms();
  EXPECT_EQ(Dbi().AlarmList.Count(), 2);
  EXPECT_EQ(Count("HLAlarms"), 3);
  // A deleted alarm keeps its row and is only flagged.
  EXPECT_EQ(Count("HLAlarms", "Deleted = 'T'"), 1);
}

}  // namespace
}  // namespace harlune::testing
