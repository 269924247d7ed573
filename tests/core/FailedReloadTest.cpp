// A load that fails leaves its list as it was: the cached lists of the interface and the lists a
// caller hands in, with their records, their order and the marks that live only in the cached
// jobs. Two failures on a real embedded database: the attachment ended from outside before the
// load (a server gone away), and a row that cannot be read in the middle of the rows.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/core/CoreFixture.h"

namespace harlune::testing {
namespace {

template <typename TRecord>
std::vector<int32_t> IdsOf(const model::THLList<TRecord>& list) {
  std::vector<int32_t> ids;
  for (const TRecord& record : list) ids.push_back(record.Id);
  return ids;
}

struct TLoadCase {
  std::string Table;
  std::string Columns;              // of the three rows stored
  std::vector<std::string> Values;  // one row each
  std::function<void(model::TDBInterface&)> Load;
  std::function<std::vector<int32_t>(model::TDBInterface&)> Ids;  // of the list the load fills
};

// A load into a list of the caller's: the list lives as long as the case.
template <typename TRecord>
TLoadCase CallerListCase(std::string table, std::string columns, std::vector<std::string> values,
                         std::function<void(model::TDBInterface&, model::THLList<TRecord>&)> load) {
  auto list = std::make_shared<model::THLList<TRecord>>();
  return {std::move(table), std::move(columns), std::move(values),
          [list, load](model::TDBInterface& db) { load(db, *list); },
          [list](model::TDBInterface&) { return IdsOf(*list); }};
}

std::vector<TLoadCase> LoadCases() {
  const auto minutesAgo = [](int minutes) {
    return "DATEADD(-" + std::to_string(minutes) + " MINUTE TO CURRENT_TIMESTAMP)";
  };
  return {
      {"HLJobs", "AgentId, Name, Deleted", {"1, 'Job A', 'F'", "1, 'Job B', 'F'", "1, 'Job C', 'F'"},
       [](model::TDBInterface& db) { db.LoadJobs(); }, [](model::TDBInterface& db) { return IdsOf(db.JobList); }},
      {"HLAgents", "AgentName, KnownAs, Deleted", {"'PC1', 'A', 'F'", "'PC2', 'B', 'F'", "'PC3', 'C', 'F'"},
       [](model::TDBInterface& db) { db.LoadAgents(); }, [](model::TDBInterface& db) { return IdsOf(db.AgentList); }},
      {"HLAlarms", "JobId, AlarmDateTime, Deleted",
       {"1, '2026-01-03 10:00:00', 'F'", "2, '2026-01-02 10:00:00', 'F'", "3, '2026-01-01 10:00:00', 'F'"},
       [](model::TDBInterface& db) { db.LoadAlarms(); }, [](model::TDBInterface& db) { return IdsOf(db.AlarmList); }},
      {"HLAlarmRules", "JobId, Deleted", {"1, 'F'", "2, 'F'", "3, 'F'"},
       [](model::TDBInterface& db) { db.LoadAlarmRules(); },
       [](model::TDBInterface& db) { return IdsOf(db.AlarmRuleList); }},
      {"HLFilters", "FilterStr", {"'a'", "'b'", "'c'"}, [](model::TDBInterface& db) { db.LoadFilters(); },
       [](model::TDBInterface& db) { return IdsOf(db.FilterList); }},
      {"HLUsers", "UserName, Deleted", {"'ann', 'F'", "'bob', 'F'", "'cid', 'F'"},
       [](model::TDBInterface& db) { db.LoadUsers(); }, [](model::TDBInterface& db) { return IdsOf(db.UserList); }},
      {"HLAdminPCs", "PCName", {"'A'", "'B'", "'C'"}, [](model::TDBInterface& db) { db.LoadAdminPCs(); },
       [](model::TDBInterface& db) { return IdsOf(db.AdminPCList); }},
      CallerListCase<model::THLNotification>(
          "HLNotifications", "JobId, UserId", {"1, 1", "2, 1", "3, 1"},
          [](model::TDBInterface& db, model::THLNotificationList& list) { db.LoadNotifications(list); }),
      CallerListCase<model::THLResult>(
          "HLResults", "JobId, Deleted, LastRunTime",
          {"7, 'F', " + minutesAgo(3), "7, 'F', " + minutesAgo(2), "7, 'F', " + minutesAgo(1)},
          [](model::TDBInterface& db, model::THLResultList& list) { db.LoadResults(7, 1, list); }),
      CallerListCase<model::THLLogEntry>(
          "HLLogs", "AgentId, LogEntryDateTime", {"1, " + minutesAgo(3), "2, " + minutesAgo(2), "3, " + minutesAgo(1)},
          [](model::TDBInterface& db, model::THLLogEntryList& list) { db.LoadLogEntries(5, list); }),
  };
}

class FailedReloadTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    raw_ = std::make_unique<RawDatabase>(console_->Params());
    db_ = console_->NewInterface();
    db_->Connect();
    for (const TLoadCase& c : cases_) {
      for (const std::string& values : c.Values)
        raw_->Exec("INSERT INTO " + c.Table + " (" + c.Columns + ") VALUES (" + values + ")");
      c.Load(*db_);
      loaded_.push_back(c.Ids(*db_));
      ASSERT_EQ(loaded_.back().size(), 3u) << c.Table;
    }
    // The marks that only the cached jobs carry: awaiting an answer, and to be run at once.
    db_->JobList.GetItem(0).Running = 1;
    db_->JobList.GetItem(1).RunNow = true;
  }
  void TearDown() override {
    db_.reset();
    raw_.reset();
    CoreFixture::TearDown();
  }

  void ExpectListsAsLoaded() {
    for (std::size_t i = 0; i < cases_.size(); ++i) EXPECT_EQ(cases_[i].Ids(*db_), loaded_[i]) << cases_[i].Table;
    ASSERT_EQ(db_->JobList.Count(), 3);
    EXPECT_EQ(db_->JobList.GetItem(0).Running, 1);
    EXPECT_TRUE(db_->JobList.GetItem(1).RunNow);
  }

  std::vector<TLoadCase> cases_ = LoadCases();
  std::vector<std::vector<int32_t>> loaded_;
  std::unique_ptr<RawDatabase> raw_;
  std::unique_ptr<model::TDBInterface> db_;
};

TEST_F(FailedReloadTest, AnAttachmentEndedFromOutsideFailsTheLoadAndLeavesTheList) {
  for (const TLoadCase& c : cases_) {
    db_->Connect();  // again after the failure before
    raw_->Exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    EXPECT_THROW(c.Load(*db_), std::runtime_error) << c.Table;
  }
  ExpectListsAsLoaded();
  // The next load connects again and reads the rows as they are now.
  raw_->Exec("DELETE FROM HLJobs WHERE Name = 'Job C'");
  db_->LoadJobs();
  EXPECT_EQ(db_->JobList.Count(), 2);
}

TEST_F(FailedReloadTest, ARowThatCannotBeReadAfterOthersFailsTheLoadAndLeavesTheList) {
  for (const TLoadCase& c : cases_) {
    // Every row but the first one stored gets an Id that no record can hold: the load reads the
    // first row (each load reads its rows in the order they were stored) and fails at the next.
    const std::string primaryKey = raw_->Single(
        "SELECT TRIM(RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = UPPER('" + c.Table +
        "') AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'");
    raw_->Exec("ALTER TABLE " + c.Table + " DROP CONSTRAINT " + primaryKey);
    raw_->Exec("ALTER TABLE " + c.Table + " ALTER COLUMN Id TYPE BIGINT");
    raw_->Exec("UPDATE " + c.Table + " SET Id = Id + 4294967296 WHERE Id > (SELECT MIN(Id) FROM " + c.Table + ")");
    EXPECT_THROW(c.Load(*db_), std::runtime_error) << c.Table;
  }
  ExpectListsAsLoaded();
}

}  // namespace
}  // namespace harlune::testing
