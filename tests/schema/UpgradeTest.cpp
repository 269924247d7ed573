// Upgrades from every older schema version to 27. The database at version N is built in the test:
// the schema of version 0 written out below, rows typed into it, then the console's own upgrade
// steps 0 to N-1 (rows of the tables that later steps create are added as soon as their table
// exists), and version N stored. The upgrade under test then runs through TDBInterface.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "console/model/DBInterface.h"
#include "console/model/SchemaScript.h"
#include "console/model/SchemaUpgrade.h"
#include "tests/fixtures/Version0Database.h"
#include "tests/schema/SchemaTestSupport.h"

namespace {

using harlune::database::Value;
using harlune::model::UpgradeStep;
using harlune::testing::Catalogue;
using harlune::testing::ConsoleDatabase;
using harlune::testing::CreateVersion0Database;
using harlune::testing::RawDatabase;

// Rows added as soon as their table exists, keyed by the version at which they go in.
const std::vector<std::pair<int, std::vector<const char*>>> kRowsByVersion = {
    {0,
     {"insert into HLAgents (Deleted,AgentName,KnownAs,CheckForJobsEvery) values ('F','PC1','First',5)",
      "insert into HLAgents (Deleted,AgentName,KnownAs,CheckForJobsEvery) values ('F','PC2','Second',5)",
      "insert into HLJobs (Deleted,AgentId,JobType,Name,Selected,RunEveryXMinutes) values ('F',1,6,'Disk C',"
      "'T',10)",
      "insert into HLJobs (Deleted,AgentId,JobType,Name,Selected,RunEveryXMinutes) values ('F',2,1,'Ping',"
      "'F',1)",
      "insert into HLJobs (Deleted,AgentId,JobType,Name,Selected,RunEveryXMinutes) values ('T',2,4,'Gone',"
      "'T',60)",
      "insert into HLAlarmRules (Deleted,JobId,MinDiskSpace,PingResult) values ('F',1,10,0)",
      "insert into HLAlarmRules (Deleted,JobId,MinDiskSpace,PingResult) values ('F',2,0,1)",
      "insert into HLResults (Deleted,JobId,JobType,DiskSpaceLeft) values ('F',1,6,5000)",
      "insert into HLAlarms (Deleted,JobId,HasBeenRead,Info) values ('F',1,'F','Low disk')",
      "insert into HLLogs (AgentId,LogEntryType) values (1,0)"}},
    {3,
     {"insert into HLUsers (UserName,SMTPEmail) values ('admin','admin@example.com')",
      "insert into HLUsers (UserName,SMTPEmail) values ('ops','ops@example.com')",
      "insert into HLNotifications (JobId,UserId,NotificationType) values (1,1,0)"}},
    {11, {"insert into HLFilters (FilterStr,Selected) values ('Disk','F')"}},
    {18, {"insert into HLAdminPCs (CanReadWrite,IsMaster,PCName) values ('T','T','CONSOLE1')"}},
};

// What every row holds after the upgrade in the columns that steps add and fill, as text.
struct Filled {
  const char* table;
  const char* column;
  const char* value;
  int since;  // rows of the table exist from this version on
};
// The since field skips entries whose table had no rows at the starting version. For example,
// upgrading from version 2 runs only steps 0 and 1 while building. The HLUsers rows listed under
// version 3 are never inserted, so there would be nothing to check.
const Filled kFilledColumns[] = {
    {"HLResults", "FileAge", "-1", 0},
    {"HLResults", "FileExists", "F", 0},
    {"HLResults", "WebsiteResponded", "F", 0},
    {"HLResults", "AgentOK", "F", 0},
    {"HLResults", "ServiceIsRunning", "2", 0},
    {"HLResults", "HotfixIsInstalled", "2", 0},
    {"HLResults", "ProcessIsRunning", "2", 0},
    {"HLAlarmRules", "FileExists", "T", 0},
    {"HLAlarmRules", "WebsiteResponded", "T", 0},
    {"HLAlarmRules", "AgentOK", "F", 0},
    {"HLAlarmRules", "ServiceIsRunning", "0", 0},
    {"HLAlarmRules", "ProcessIsRunning", "0", 0},
    {"HLAlarmRules", "Desc", "", 0},
    {"HLJobs", "WebSite", "", 0},
    {"HLJobs", "InLiveView", "F", 0},
    {"HLJobs", "AgentIdForHB", "0", 0},
    {"HLJobs", "Agent", "", 0},
    {"HLJobs", "LastResultSuccess", "F", 0},
    {"HLJobs", "HighAlert", "T", 0},
    {"HLJobs", "NotifyOnFailure", "F", 0},
    {"HLJobs", "LastSuccessfulResult", "1899-12-30 00:00:00", 0},
    {"HLJobs", "RenotifyOnFailure", "F", 0},
    {"HLJobs", "RenotifyOnFailureEvery", "0", 0},
    {"HLJobs", "RenotifyOnFailureTime", "2099-12-30 00:00:00", 0},
    {"HLJobs", "HLService", "", 0},
    {"HLJobs", "HotfixNum", "", 0},
    {"HLJobs", "LiveViewDesc", "", 0},
    {"HLJobs", "RunEveryXSeconds", "30", 0},
    {"HLAgents", "MACAddress", "", 0},
    {"HLNotifications", "SuccessfulResult", "F", 3},
    {"HLUsers", "Selected", "T", 3},
    {"HLUsers", "CanReadWrite", "F", 3},
    {"HLUsers", "UserPassword", "", 3},
    {"HLUsers", "UserFullName", "", 3},
    {"HLUsers", "Deleted", "F", 3},
};

// Runs every statement listed under exactly this version, and a version with no entry adds
// nothing. BuildDatabaseAt calls it once per version in ascending order, so the parameterised test
// expects the jobs to have ids 1, 2 and 3 in the order they appear above.
void AddRowsFor(RawDatabase& raw, int version) {
  for (const auto& [at, rows] : kRowsByVersion) {
    if (at == version) {
      for (const char* row : rows) {
        raw.Exec(row);
      }
    }
  }
}

// Builds HARLUNE.FDB at the given version in the console's database folder.
void BuildDatabaseAt(const ConsoleDatabase& console, int version, bool withUsersGenerator = false) {
  // withUsersGenerator is passed straight to the version-0 fixture. Only the step-two generator
  // test sets it.
  CreateVersion0Database(console.Params(), harlune::database::Connection::Writes::Buffered, withUsersGenerator);
  RawDatabase raw(console.Params());
  AddRowsFor(raw, 0);
  // Step s takes the schema from s to s+1, and only then are the rows for s+1 inserted into tables
  // that now exist. For version 3, steps 0, 1 and 2 run, and the HLUsers and HLNotifications rows
  // go in after step 2. For version 0 the loop does not run.
  for (int step = 0; step < version; ++step) {
    harlune::model::RunSchemaScript(raw.Transaction(), UpgradeStep(step));
    AddRowsFor(raw, step + 1);
  }
  // The version is written explicitly so that the interface reads exactly the starting version. It
  // then applies the remaining steps from there.
  raw.Exec("UPDATE HLGeneral SET DBaseVersion = :Version WHERE Id = 1", {{"Version", Value::Integer(version)}});
}

// The tables, generators, keys, indexes and triggers of a database upgraded from version 0.
void ExpectUpgradedSchema(RawDatabase& raw) {
  // Each kind of object is compared on its own, so a failure names the part of the catalogue that
  // differs from the one built from version 0.
  const Catalogue catalogue = Catalogue::Read(raw).WithSortedColumns();
  const Catalogue expected = harlune::testing::ExpectedUpgradedDatabase();
  EXPECT_EQ(catalogue.tables, expected.tables);
  EXPECT_EQ(catalogue.generators, expected.generators);
  EXPECT_EQ(catalogue.primaryKeys, expected.primaryKeys);
  EXPECT_EQ(catalogue.indexes, expected.indexes);
  EXPECT_EQ(catalogue.triggers, expected.triggers);
}

// The parameter is the starting version, from 0 through 26.
class UpgradeFromVersion : public ::testing::TestWithParam<int> {};

TEST_P(UpgradeFromVersion, ReachesVersion27WithItsRowsIntactAndAddedColumnsFilled) {
  const int version = GetParam();
  ConsoleDatabase console;
  BuildDatabaseAt(console, version);

  auto dbi = console.NewInterface();
  dbi->Connect();
  // This confirms that the build stored the starting version before any upgrade runs.
  EXPECT_EQ(dbi->GetDBaseVersion(), version);
  dbi->CreateOrUpgradeDatabase(false);
  EXPECT_EQ(dbi->GetDBaseVersion(), 27);
  // The interface is destroyed before the raw reader opens the same database, so the checks below
  // do not run with both open at once.
  dbi.reset();

  RawDatabase raw(console.Params());
  ExpectUpgradedSchema(raw);

  // Values are compared as text. Job 3 is marked deleted ('T') and must still be present with its
  // original values.
  EXPECT_EQ(raw.Rows("SELECT Id, Name, Deleted, Selected, AgentId, JobType, RunEveryXMinutes FROM HLJobs ORDER BY Id"),
            (std::vector<std::vector<std::string>>{{"1", "Disk C", "F", "T", "1", "6", "10"},
                                                   {"2", "Ping", "F", "F", "2", "1", "1"},
                                                   {"3", "Gone", "T", "T", "2", "4", "60"}}));
  EXPECT_EQ(raw.Rows("SELECT Id, AgentName, KnownAs FROM HLAgents ORDER BY Id"),
            (std::vector<std::vector<std::string>>{{"1", "PC1", "First"}, {"2", "PC2", "Second"}}));
  EXPECT_EQ(raw.Rows("SELECT Id, JobId, MinDiskSpace, PingResult FROM HLAlarmRules ORDER BY Id"),
            (std::vector<std::vector<std::string>>{{"1", "1", "10", "0"}, {"2", "2", "0", "1"}}));
  EXPECT_EQ(raw.Rows("SELECT JobId, DiskSpaceLeft FROM HLResults"), (std::vector<std::vector<std::string>>{{"1", "5000"}}));
  EXPECT_EQ(raw.Rows("SELECT JobId, Info FROM HLAlarms"), (std::vector<std::vector<std::string>>{{"1", "Low disk"}}));
  EXPECT_EQ(raw.Single("SELECT COUNT(*) FROM HLLogs"), "1");
  // These counts depend on the starting version. A table whose rows are listed at a later version
  // exists after the upgrade but is empty. For example, from version 2, HLUsers reads "0".
  EXPECT_EQ(raw.Single("SELECT COUNT(*) FROM HLUsers"), version >= 3 ? "2" : "0");
  EXPECT_EQ(raw.Single("SELECT COUNT(*) FROM HLFilters"), version >= 11 ? "1" : "0");
  EXPECT_EQ(raw.Single("SELECT COUNT(*) FROM HLAdminPCs"), version >= 18 ? "1" : "0");

  // Every row of each listed table must hold the given text. The ASSERT stops the test rather than
  // letting an empty table pass the loop without checking anything.
  for (const Filled& filled : kFilledColumns) {
    if (version < filled.since) {
      continue;
    }
    const auto rows = raw.Rows(std::string("SELECT ") + filled.column + " FROM " + filled.table);
    ASSERT_FALSE(rows.empty()) << filled.table;
    for (const auto& row : rows) {
      EXPECT_EQ(row[0], filled.value) << filled.table << "." << filled.column;
    }
  }
  if (version >= 3) {
    // The one notification row must have NotificationDTime filled by the upgrade.
    EXPECT_EQ(raw.Single("SELECT COUNT(*) FROM HLNotifications WHERE NotificationDTime IS NULL"), "0");
    // The user ids 1 and 2 from the build must be kept.
    EXPECT_EQ(raw.Rows("SELECT Id, UserName FROM HLUsers ORDER BY Id"),
              (std::vector<std::vector<std::string>>{{"1", "admin"}, {"2", "ops"}}));
  }
  // New rows are numbered after the old ones.
  raw.Exec("insert into HLJobs (AgentId, Name) values (1, 'new')");
  // The insert names no Id. Three jobs already exist, so the expected "4" shows numbering
  // continues after the old rows rather than restarting.
  EXPECT_EQ(raw.Single("SELECT Id FROM HLJobs WHERE Name = 'new'"), "4");
}

// Range excludes its end, so the starting versions are 0 to 26. Version 27 is the target and is
// not upgraded from.
INSTANTIATE_TEST_SUITE_P(EveryOlderVersion, UpgradeFromVersion, ::testing::Range(0, 27));

// Opens a fresh raw connection through console.Params(), so it reads whichever folder the console
// settings currently name.
int32_t StoredVersion(const ConsoleDatabase& console) {
  RawDatabase raw(console.Params());
  return std::stoi(raw.Single("SELECT DBaseVersion FROM HLGeneral WHERE Id = 1"));
}

// A program killed inside step v leaves some of the step's statements committed and the version at
// v. Each step is run here once as far as it goes and once more over that work (the version moves
// on only after the second run), on one database from version 0 to 27.
TEST(Upgrade, EveryStepRunsAgainOverItsOwnWork) {
  ConsoleDatabase console;
  BuildDatabaseAt(console, 0);
  RawDatabase raw(console.Params());
  for (int step = 0; step < 27; ++step) {
    const harlune::model::TSchemaScript script = UpgradeStep(step);
    for (std::size_t stoppedAfter = 1; stoppedAfter < script.size(); ++stoppedAfter) {
      // The step stopped after some of its statements; then it ran again in full.
      harlune::model::RunSchemaScript(
          raw.Transaction(), harlune::model::TSchemaScript(script.begin(), script.begin() + static_cast<long>(stoppedAfter)));
    }
    harlune::model::RunSchemaScript(raw.Transaction(), script);
    harlune::model::RunSchemaScript(raw.Transaction(), script);
    // Rows for the next version are added after both full runs, so they go into the schema the
    // step finally leaves.
    AddRowsFor(raw, step + 1);
  }
  // The repeated runs must leave exactly the catalogue that a single upgrade gives.
  ExpectUpgradedSchema(raw);
  // Two users show that the version-3 rows survived every repeated later step.
  EXPECT_EQ(raw.Single("SELECT COUNT(*) FROM HLUsers"), "2");
}

TEST(Upgrade, AStepThatStoppedHalfWayIsFinishedByTheNextUpgradeKeepingWhatWasStoredSince) {
  ConsoleDatabase console;
  BuildDatabaseAt(console, 22);
  {
    // Step 22 stopped right after adding HLService (settled) and HLResults.ServiceIsRunning (not yet).
    RawDatabase raw(console.Params());
    const harlune::model::TSchemaScript step = UpgradeStep(22);
    // Finds the statement of step 22 whose Makes is the ServiceIsRunning column. The ASSERT guards
    // against the step no longer containing it.
    const auto added = std::find_if(step.begin(), step.end(), [](const harlune::model::TSchemaStatement& statement) {
      return statement.Makes.Kind == harlune::model::TSchemaObject::TKind::Column &&
             statement.Makes.Name == "ServiceIsRunning";
    });
    ASSERT_NE(added, step.end());
    // The range ends at added + 1, so the ServiceIsRunning statement itself is included in the
    // partial run.
    harlune::model::RunSchemaScript(raw.Transaction(), harlune::model::TSchemaScript(step.begin(), added + 1));
    // This value is written after the partial step, and the upgrade that reruns step 22 must keep
    // it.
    raw.Exec("UPDATE HLJobs SET HLService = 'spooler' WHERE Id = 1");
  }
  auto dbi = console.NewInterface();
  dbi->Connect();
  // The stored version is still 22, because the partial run did not change it.
  EXPECT_EQ(dbi->GetDBaseVersion(), 22);
  dbi->CreateOrUpgradeDatabase(false);
  EXPECT_EQ(dbi->GetDBaseVersion(), 27);
  dbi.reset();

  RawDatabase raw(console.Params());
  ExpectUpgradedSchema(raw);
  // Only job 1 holds the value written between the partial step and the upgrade. Jobs 2 and 3 read
  // as the empty text.
  EXPECT_EQ(raw.Rows("SELECT Id, HLService FROM HLJobs ORDER BY Id"),
            (std::vector<std::vector<std::string>>{{"1", "spooler"}, {"2", ""}, {"3", ""}}));
  // The single result row must hold 2 after step 22 ran again, the same value kFilledColumns
  // expects.
  EXPECT_EQ(raw.Single("SELECT COUNT(*) FROM HLResults WHERE ServiceIsRunning = 2"), "1");
}

TEST(Upgrade, RefusesAVersionItDoesNotKnowAndLeavesTheDatabaseUnchanged) {
  ConsoleDatabase console;
  auto dbi = console.NewInterface();
  dbi->CreateOrUpgradeDatabase(true);
  dbi->Connect();
  // Each iteration stores a new unknown version. After the refusal, the stored version must still
  // be that value.
  for (int32_t unknown : {28, -1, 1000}) {
    dbi->SetDBaseVersion(unknown);
    try {
      dbi->CreateOrUpgradeDatabase(false);
      FAIL() << "version " << unknown << " was upgraded";
    } catch (const std::runtime_error& error) {
      // The trailing comma keeps the search from matching a longer number. For example, "schema
      // version 1," would not be found inside "schema version 1000,".
      EXPECT_NE(std::string(error.what()).find("schema version " + std::to_string(unknown) + ","), std::string::npos)
          << error.what();
    }
    EXPECT_EQ(dbi->GetDBaseVersion(), unknown);
  }
}

TEST(Upgrade, AMissingGeneralRowReadsAsVersionMinusOneAndIsRefusedSayingTheRowIsMissing) {
  ConsoleDatabase console;
  auto dbi = console.NewInterface();
  dbi->CreateOrUpgradeDatabase(true);
  dbi->Connect();
  // Deleting every HLGeneral row leaves nowhere to read the version from.
  dbi->RunChange("DELETE FROM HLGeneral");
  EXPECT_EQ(dbi->GetDBaseVersion(), -1);
  try {
    dbi->CreateOrUpgradeDatabase(false);
    FAIL() << "a database without its general row was upgraded";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("no general row"), std::string::npos) << error.what();
    // The message must not contain "-1". This keeps a missing row distinct from a stored version
    // of -1, which the previous test refuses with the version text.
    EXPECT_EQ(std::string(error.what()).find("-1"), std::string::npos) << error.what();
  }
}

TEST(Upgrade, StepTwoUsesTheUsersGeneratorWhenTheDatabaseAlreadyHasIt) {
  ConsoleDatabase console;
  // The database is built at version 2 with the users generator already present, so step two must
  // reuse it rather than create a second one.
  BuildDatabaseAt(console, 2, true);
  auto dbi = console.NewInterface();
  // Unlike the other upgrade tests, no Connect call precedes the upgrade here.
  dbi->CreateOrUpgradeDatabase(false);
  EXPECT_EQ(dbi->GetDBaseVersion(), 27);
  dbi.reset();
  RawDatabase raw(console.Params());
  EXPECT_EQ(raw.Single("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_HLUSERS_ID'"), "1");
  raw.Exec("insert into HLUsers (UserName) values ('first')");
  // HLUsers is empty, because the rows listed under version 3 were never inserted into a database
  // built at 2. The first insert therefore gets id 1.
  EXPECT_EQ(raw.Single("SELECT Id FROM HLUsers"), "1");
}

TEST(Upgrade, WorksOnTheDatabaseOfTheOpenConnection) {
  ConsoleDatabase console;
  BuildDatabaseAt(console, 26);
  auto dbi = console.NewInterface();
  dbi->Connect();
  // The settings now name another folder; the open connection still uses the first database.
  harlune::testing::FirebirdTestFolder other;
  // The settings now point at an empty folder while the connection opened at version 26 stays
  // open.
  console.SetLocation(other.Location());
  dbi->CreateOrUpgradeDatabase(false);
  EXPECT_EQ(dbi->GetDBaseVersion(), 27);
  dbi.reset();
  // The location is restored so that StoredVersion, which opens through console.Params(), reads
  // the first database.
  console.SetLocation(console.Folder().Location());
  EXPECT_EQ(StoredVersion(console), 27);
  // No database file may appear in the other folder, showing the upgrade did not follow the
  // changed settings.
  EXPECT_FALSE(std::filesystem::exists(other.Path() / "HARLUNE.FDB"));
}

}  // namespace
