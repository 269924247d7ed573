// A new database made by CreateOrUpgradeDatabase, compared with the expected schema.

#include <gtest/gtest.h>

#include "console/model/DBInterface.h"
#include "tests/schema/SchemaTestSupport.h"

namespace {

using harlune::testing::Catalogue;
using harlune::testing::ConsoleDatabase;
using harlune::testing::RawDatabase;

// An ASSERT here stops only this helper, not the test. The table count rules out extra tables, and
// the generators, primary keys, indexes and triggers are each compared whole.
void ExpectSameCatalogue(const Catalogue& actual, const Catalogue& expected) {
  for (const auto& [table, columns] : expected.tables) {
    ASSERT_TRUE(actual.tables.count(table)) << "missing table " << table;
    EXPECT_EQ(actual.tables.at(table), columns) << "columns of " << table;
  }
  EXPECT_EQ(actual.tables.size(), expected.tables.size());
  EXPECT_EQ(actual.generators, expected.generators);
  EXPECT_EQ(actual.primaryKeys, expected.primaryKeys);
  EXPECT_EQ(actual.indexes, expected.indexes);
  EXPECT_EQ(actual.triggers, expected.triggers);
}

class NewDatabase : public ::testing::Test {
 protected:
  // The database is created once for the whole suite, so the tests share it, and each leaves it as
  // the others expect.
  static void SetUpTestSuite() {
    console_ = std::make_unique<ConsoleDatabase>();
    auto dbi = console_->NewInterface();
    dbi->CreateOrUpgradeDatabase(true);
  }
  static void TearDownTestSuite() { console_.reset(); }

  static std::unique_ptr<ConsoleDatabase> console_;
};

std::unique_ptr<ConsoleDatabase> NewDatabase::console_;

TEST_F(NewDatabase, HoldsExactlyTheSchemaOfVersion27) {
  RawDatabase raw(console_->Params());
  ExpectSameCatalogue(Catalogue::Read(raw), harlune::testing::ExpectedNewDatabase());
  // Firebird stores names upper case; the count must be 0 because HLAlarmRules has no MAXFILEAGE
  // column.
  EXPECT_EQ(raw.Single("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'HLALARMRULES' AND "
                       "RDB$FIELD_NAME = 'MAXFILEAGE'"),
            "0");
  // The monitoring table reports the dialect the database was created in.
  EXPECT_EQ(raw.Single("SELECT MON$SQL_DIALECT FROM MON$DATABASE"), "3");
}

TEST_F(NewDatabase, HasOneGeneralRowAtVersion27AndUpgradingItChangesNothing) {
  auto dbi = console_->NewInterface();
  dbi->Connect();
  EXPECT_EQ(dbi->GetDBaseVersion(), 27);
  // Passing false upgrades, and on a version 27 database it must leave the version as it is.
  dbi->CreateOrUpgradeDatabase(false);
  EXPECT_EQ(dbi->GetDBaseVersion(), 27);
  RawDatabase raw(console_->Params());
  const auto rows = raw.Rows("SELECT Id, DBaseVersion, MasterAdmin, ShutdownCode FROM HLGeneral");
  ASSERT_EQ(rows.size(), 1u);
  // "<null>" is the raw helper's text for a null MasterAdmin, while ShutdownCode holds an empty
  // string.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "27", "<null>", ""}));
}

// Each table gets two plain inserts, one with Id 0 and one with Id -5. All four rows must get Ids
// 1 to 4, so a zero or negative Id is replaced by the generator's next value.
TEST_F(NewDatabase, EveryTableNumbersItsRowsThroughItsGenerator) {
  RawDatabase raw(console_->Params());
  const std::pair<const char*, const char*> inserts[] = {
      {"HLAdminPCs", "insert into HLAdminPCs (PCName) values ('A')"},
      {"HLLogs", "insert into HLLogs (AgentId) values (1)"},
      {"HLJobs", "insert into HLJobs (AgentId, Name) values (1, 'job')"},
      {"HLJobsUsers", "insert into HLJobsUsers (JobId) values (1)"},
      {"HLResults", "insert into HLResults (JobId) values (1)"},
      {"HLAgents", "insert into HLAgents (AgentName) values ('PC')"},
      {"HLAlarms", "insert into HLAlarms (JobId) values (1)"},
      {"HLAlarmRules", "insert into HLAlarmRules (JobId) values (1)"},
      {"HLFilters", "insert into HLFilters (FilterStr) values ('x')"},
      {"HLNotifications", "insert into HLNotifications (JobId) values (1)"},
      {"HLNotificationRules", "insert into HLNotificationRules (JobId) values (1)"},
      {"HLUsers", "insert into HLUsers (UserName) values ('u')"},
      {"HLLatestResults", "insert into HLLatestResults (JobId, JobResultType) values (1, 0)"},
  };
  for (const auto& [table, insert] : inserts) {
    raw.Exec(insert);
    raw.Exec(insert);
    std::string withZero = insert;
    // For example, "insert into HLUsers (UserName) values ('u')" becomes "insert into HLUsers (Id,
    // UserName) values (0, 'u')".
    withZero.replace(withZero.find('('), 1, "(Id, ");
    withZero.replace(withZero.find("values (") + 8, 0, "0, ");
    raw.Exec(withZero);
    std::string withNegative = withZero;
    // "values (" is 8 characters long, so +8 lands on the 0, which becomes -5: "values (-5, 'u')".
    withNegative.replace(withNegative.find("values (0") + 8, 1, "-5");
    raw.Exec(withNegative);
    EXPECT_EQ(raw.Rows(std::string("SELECT Id FROM ") + table + " ORDER BY Id"),
              (std::vector<std::vector<std::string>>{{"1"}, {"2"}, {"3"}, {"4"}}))
        << table;
  }
  // A row given a positive Id keeps it.
  raw.Exec("insert into HLGeneral (Id, DBaseVersion) values (7, 0)");
  EXPECT_EQ(raw.Rows("SELECT Id FROM HLGeneral ORDER BY Id"), (std::vector<std::vector<std::string>>{{"1"}, {"7"}}));
  // The extra row is removed so that the one-row check on HLGeneral holds whichever order the
  // tests run in.
  raw.Exec("delete from HLGeneral where Id = 7");
}

TEST_F(NewDatabase, CreatingOverAnExistingDatabaseFailsAndChangesNothing) {
  auto dbi = console_->NewInterface();
  try {
    // True asks for a new database, but the suite's file already exists.
    dbi->CreateOrUpgradeDatabase(true);
    FAIL() << "creating over an existing file succeeded";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("exists"), std::string::npos) << error.what();
    // The error text must name the cause and must not contain "masterkey".
    EXPECT_EQ(std::string(error.what()).find("masterkey"), std::string::npos);
  }
  RawDatabase raw(console_->Params());
  // RDB$SYSTEM_FLAG = 0 counts only user tables: the 13 numbered tables above plus HLGeneral make
  // 14.
  EXPECT_EQ(raw.Single("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0"), "14");
  EXPECT_EQ(raw.Single("SELECT DBaseVersion FROM HLGeneral WHERE Id = 1"), "27");
}

}  // namespace
