// Results: the round trip with its answer mappings, the day window of LoadResults, and an insert
// that fails, stores nothing, says so and leaves the connection to be opened again.

#include <gtest/gtest.h>

#include "console/model/DateTime.h"
#include "tests/persistence/PersistenceFixture.h"
#include "tests/persistence/RecordFields.h"

namespace harlune::testing {
namespace {

using model::EncodeDateTime;
using model::THLNotification;
using model::THLResult;

// This is the JobId that the triggers made by RejectJob refuse. No test here stores results or
// notifications under it except to see them refused.
constexpr int32_t kRejectedJobId = -999;

// Fills every member with a value of its own, with the measures running from 11 to 18, so a column
// mapped to the wrong member shows up as a mismatch. The answers mix 0, 1 and 2, and the caller
// picks the job and the run time.
THLResult FilledResult(int32_t jobId, model::TDateTime when) {
  THLResult r;
  r.AgentOK = 0;
  r.CPUUseage = 11;
  r.DaysUptime = 12;
  r.DiskSize = 13;
  r.DiskSpaceLeft = 14;
  r.FileAge = 15;
  r.FileExists = 0;
  r.FileSize = 16;
  r.FolderSize = 17;
  r.HotfixIsInstalled = 1;
  r.JobId = jobId;
  r.JobResultType = 3;
  r.JobType = 6;
  r.LastRunTime = when;
  r.MemoryUseage = 18;
  r.PingAttempts = 4;
  r.PingResultType = 1;
  r.ProcessIsRunning = 0;
  r.ServiceIsRunning = 2;
  r.WebsiteResponded = 0;
  return r;
}

class Results : public PersistenceTest {
 protected:
  // Returns the LastRunTime of each row in the order LoadResults gives them, so the window test
  // checks the order as well as which rows come back.
  std::vector<model::TDateTime> LoadTimes(int32_t jobId, int32_t days) {
    model::THLResultList list;
    Dbi().LoadResults(jobId, days, list);
    std::vector<model::TDateTime> times;
    for (int32_t i = 0; i < list.Count(); ++i) times.push_back(list.GetItem(i).LastRunTime);
    return times;
  }
  // Inserts of the rejected job fail inside the database, whatever the connection.
  void RejectJob() {
    Raw().Exec("CREATE OR ALTER EXCEPTION ETestRejected 'rejected by the test'");
    for (const char* table : {"HLResults", "HLNotifications"}) {
      // Creates one before-insert trigger per table that raises the exception for the rejected
      // JobId. The insert therefore fails inside the database itself and no row is written.
      // POSITION orders the trigger among the table's other before-insert triggers.
      Raw().Exec(std::string("CREATE OR ALTER TRIGGER TTestReject") + table + " FOR " + table +
                 " BEFORE INSERT POSITION 5 AS BEGIN IF (NEW.JobId = " + std::to_string(kRejectedJobId) +
                 ") THEN EXCEPTION ETestRejected; END");
    }
  }
};

TEST_F(Results, EveryFieldReadsBackWithTheOneCharacterAnswersMapped) {
  // A time before now that the two-day window read below still reaches.
  const model::TDateTime when = model::Now() - 0.25;
  const THLResult stored = FilledResult(3, when);
  EXPECT_TRUE(Dbi().AddResult(stored));
  model::THLResultList list;
  Dbi().LoadResults(3, 2, list);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_GT(list.GetItem(0).Id, 0);
  ExpectSameFields(list.GetItem(0), stored, {"Id"});
  // AddResult marks the row live with 'F', the only value that LoadResults reads.
  EXPECT_EQ(Raw().Single("SELECT Deleted FROM HLResults"), "F");
}

TEST_F(Results, MissingAnswersComeBackAsNoInTheFlagColumnsAndAsTwoInTheIntegerOnes) {
  THLResult missing;  // every answer missing (2), every measure -1
  missing.JobId = 4;
  missing.LastRunTime = model::Now();
  ASSERT_TRUE(Dbi().AddResult(missing));
  model::THLResultList list;
  Dbi().LoadResults(4, 1, list);
  ASSERT_EQ(list.Count(), 1);
  THLResult expected = missing;
  expected.Id = list.GetItem(0).Id;
  // The three members stored as one-letter flags can't keep a missing 2. It is written as 'F' and
  // read back as 1, while ServiceIsRunning and the other integer columns keep 2.
  expected.AgentOK = expected.FileExists = expected.WebsiteResponded = 1;
  ExpectSameFields(list.GetItem(0), expected);
  EXPECT_EQ(Raw().Rows("SELECT AgentOK, FileExists, WebsiteResponded, ServiceIsRunning FROM HLResults"),
            (std::vector<std::vector<std::string>>{{"F", "F", "F", "2"}}));
}

TEST_F(Results, NullColumnsReadAsZero) {
  Raw().Exec("insert into HLResults (JobId, Deleted, LastRunTime) values (5, 'F', CURRENT_TIMESTAMP)");
  model::THLResultList list;
  Dbi().LoadResults(5, 1, list);
  ASSERT_EQ(list.Count(), 1);
  const THLResult& r = list.GetItem(0);
  for (const auto& [name, value] : Fields(r)) {
    if (name != "Id" && name != "JobId" && name != "LastRunTime") {
      // A NULL flag column reads as 1, the same as a stored 'F'. A NULL integer column reads as 0,
      // not the -1 that a fresh record holds.
      const int64_t expected = name == "AgentOK" || name == "FileExists" || name == "WebsiteResponded" ? 1 : 0;
      EXPECT_EQ(value, FieldValue(expected)) << name;
    }
  }
}

// Now is 10 June 2026 12:00; N days cover N calendar days up to today, N = 0 counts as 1.
TEST_F(Results, TheWindowStartsAtMidnightOfTheFirstDay) {
  // LoadResults takes today from Clock, so the window is measured from this fixed noon rather than
  // from the real time.
  Dbi().Clock = [] { return EncodeDateTime({2026, 6, 10, 12, 0, 0, 0}); };
  const model::TDateTime lateDayBefore = EncodeDateTime({2026, 6, 8, 23, 59, 59, 999});
  const model::TDateTime yesterday = EncodeDateTime({2026, 6, 9, 0, 0, 0, 0});
  const model::TDateTime today = EncodeDateTime({2026, 6, 10, 0, 0, 0, 0});
  const model::TDateTime future = EncodeDateTime({2026, 6, 12, 8, 0, 0, 0});
  // The rows are inserted out of time order, so the ascending order expected below must come from
  // the load itself.
  for (model::TDateTime when : {future, today, lateDayBefore, yesterday}) {
    ASSERT_TRUE(Dbi().AddResult(FilledResult(6, when)));
  }
  ASSERT_TRUE(Dbi().AddResult(FilledResult(7, today)));
  Raw().Exec("UPDATE HLResults SET Deleted = 'T' WHERE JobId = 7");
  struct Case {
    int32_t days;
    std::vector<model::TDateTime> expected;
  } cases[] = {
      {0, {today, future}},
      {1, {today, future}},
      {2, {yesterday, today, future}},
      {3, {lateDayBefore, yesterday, today, future}},
      {-1, {future}},
      {-2, {}},
  };
  // Worked through: days 3 starts at 8 June 00:00 and takes the row one millisecond before 9 June.
  // Days 2 starts at 9 June 00:00 and includes a row at exactly that instant. Days -1 starts at 12
  // June 00:00 and keeps only the 08:00 row. Days -2 starts at 13 June and finds nothing. No end
  // bound applies, so the future row appears in every case that is not empty.
  for (const Case& c : cases) {
    EXPECT_EQ(LoadTimes(6, c.days), c.expected) << "days " << c.days;
  }
  EXPECT_TRUE(LoadTimes(7, 3).empty()) << "rows not flagged F are never read";
  EXPECT_TRUE(LoadTimes(8, 3).empty());
}

TEST_F(Results, AFailedInsertStoresNothingReportsFalseAndTheNextStatementReconnects) {
  RejectJob();
  const model::TDateTime now = model::Now();
  ASSERT_TRUE(Dbi().AddResult(FilledResult(9, now)));
  // The trigger's exception makes AddResult return false rather than throw, and the interface
  // drops its connection.
  EXPECT_FALSE(Dbi().AddResult(FilledResult(kRejectedJobId, now)));
  EXPECT_FALSE(Dbi().Connected());
  EXPECT_EQ(Count("HLResults"), 1);
  EXPECT_EQ(LoadTimes(9, 1).size(), 1u);  // reopens the connection
  EXPECT_TRUE(Dbi().Connected());
  EXPECT_TRUE(Dbi().AddResult(FilledResult(9, now)));
  EXPECT_EQ(Count("HLResults"), 2);

  THLNotification notification;
  notification.JobId = kRejectedJobId;
  EXPECT_FALSE(Dbi().AddNotification(notification));
  EXPECT_FALSE(Dbi().Connected());
  EXPECT_EQ(Count("HLNotifications"), 0);
  notification.JobId = 9;
  EXPECT_TRUE(Dbi().AddNotification(notification));  // opens the connection itself
  EXPECT_EQ(Count("HLNotifications"), 1);
}

TEST_F(Results, AFailureToOpenTheConnectionIsRaised) {
  auto unconnected = console_->NewInterface();  // never connected: no database to open
  // A connection that can't be opened throws. This differs from a statement failing on an open
  // connection, which returns false.
  EXPECT_THROW(unconnected->AddResult(FilledResult(1, model::Now())), std::runtime_error);
  EXPECT_THROW(unconnected->AddNotification(THLNotification{}), std::runtime_error);
}

}  // namespace
}  // namespace harlune::testing
