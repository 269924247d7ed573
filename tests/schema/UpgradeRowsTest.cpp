// An upgrade of a database holding rows keeps every row, and every row reads afterwards exactly
// what it read after the upgrade as the console ran it before (each column added as its step names
// it, then every row of the table given the column's value by an update). Two copies of one older
// database are compared row by row and column by column: one upgraded by the console, the other
// by that rewriting upgrade. Also when an upgrade was cut off between its transactions, and when
// an older console stopped after adding a column but before giving its rows their value.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/model/AsciiCase.h"
#include "console/model/DatabaseSchema.h"
#include "console/model/DBInterface.h"
#include "console/model/SchemaScript.h"
#include "console/model/SchemaUpgrade.h"
#include "platform/database/ScriptRunner.h"
#include "tests/fixtures/Version0Database.h"
#include "tests/schema/SchemaTestSupport.h"

namespace harlune::testing {
namespace {

using model::TSchemaObject;
using model::TSchemaScript;
using model::TSchemaStatement;
using TObject = TSchemaObject::TKind;
using TRows = std::vector<std::vector<std::string>>;

// Step `version` as the console ran it before: a column plain as the step names it, then all its
// rows filled by an update of every row that has no value yet.
TSchemaScript RewritingStep(int version) {
  TSchemaScript script;
  std::optional<TSchemaStatement> fill;
  for (TSchemaStatement statement : model::UpgradeStep(version)) {
    const TSchemaObject needs = statement.Needs;
    if (needs.Kind == TObject::NotNullColumn || needs.Kind == TObject::ColumnDefault) continue;
    if (needs.Kind == TObject::NullableColumn) {
      statement.Needs = {};
      fill = std::move(statement);
      continue;
    }
    const std::size_t defaultAt = statement.Text.find(" DEFAULT ");
    if (statement.Makes.Kind == TObject::Column && defaultAt != std::string::npos) {
      statement.Text = statement.Text.substr(0, defaultAt) + ";";
      script.push_back(std::move(statement));
      if (fill) script.push_back(std::move(*fill));
      fill.reset();
      continue;
    }
    script.push_back(std::move(statement));
  }
  return script;
}

void RunRewritingSteps(database::Transaction& transaction, int from, int to) {
  for (int step = from; step < to; ++step) model::RunSchemaScript(transaction, RewritingStep(step));
}

// Rows of every table that the version holds; results of many kinds: measures taken and not
// (NULL, -1), yes/no answers, deleted rows, several jobs and times.
void AddRows(RawDatabase& raw, int version, int results, int base) {
  const std::string n = std::to_string(results);
  const std::string b = std::to_string(base);
  // A block of the engine's own language: its ":i" are its variables, not parameters of ours.
  database::ScriptRunner runner(raw.Transaction());
  runner.SetTerminator("^");
  runner.AddScript("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < " + n +
                   ") DO BEGIN INSERT INTO HLResults (Deleted,JobId,LastRunTime,CPUUseage,DaysUptime,DiskSize,"
                   "DiskSpaceLeft,JobResultType,JobType,MemoryUseage,PingResultType,PingAttempts,FileSize,FolderSize) "
                   "VALUES (IIF(MOD(:i, 9) = 0, 'T', 'F'), 1 + MOD(:i, 3), DATEADD(-(:i + " + b +
                   ") MINUTE TO TIMESTAMP '2026-12-01 12:00:00'), IIF(MOD(:i, 4) = 0, NULL, MOD(:i, 100)), "
                   "IIF(MOD(:i, 5) = 0, -1, :i), 100000 + :i, 50000 - :i, MOD(:i, 3), 1 + MOD(:i, 16), "
                   "IIF(MOD(:i, 6) = 0, NULL, MOD(:i, 97)), MOD(:i, 2), 4, IIF(MOD(:i, 7) = 0, NULL, :i * 10), -1); "
                   "i = i + 1; END END^");
  runner.Execute();
  raw.Transaction().Commit();
  raw.Exec("insert into HLJobs (Deleted,AgentId,JobType,Name,Selected,RunEveryXMinutes) values ('F',1,6,'Disk " + b +
           "','T',10)");
  raw.Exec("insert into HLAgents (Deleted,AgentName,KnownAs,CheckForJobsEvery) values ('F','PC" + b + "','A',5)");
  raw.Exec("insert into HLAlarmRules (Deleted,JobId,MinDiskSpace,PingResult) values ('F',1,10,0)");
  raw.Exec("insert into HLAlarms (Deleted,JobId,HasBeenRead,Info) values ('F',1,'F','Low disk')");
  if (version >= 3) {
    raw.Exec("insert into HLUsers (UserName,SMTPEmail) values ('user" + b + "','u@example.com')");
    raw.Exec("insert into HLNotifications (JobId,UserId,NotificationType) values (1,1,0)");
  }
  if (version >= 11) raw.Exec("insert into HLFilters (FilterStr,Selected) values ('Disk','F')");
  if (version >= 18) raw.Exec("insert into HLAdminPCs (CanReadWrite,IsMaster,PCName) values ('T','T','PC1')");
}

// How the database stands when the console's upgrade starts.
enum class TBefore {
  Untouched,
  CutAfterFill,    // an upgrade of this console ran its first transaction, then stopped
  CutAfterBuild,   // ... its second
  CutAfterSettle,  // ... all three, but the version was not stored
  OlderConsoleAddedColumns,  // an older console added the step's columns, then stopped
};

struct TCase {
  int Version;
  TBefore Before;
};

void Prepare(const database::ConnectionParams& params, const TCase& c) {
  RawDatabase raw(params);
  const model::TUpgradeScripts scripts = model::UpgradeScripts(c.Version);
  switch (c.Before) {
    case TBefore::Untouched:
      return;
    case TBefore::CutAfterSettle:
      model::RunSchemaScriptAsOne(raw.Transaction(), scripts.Fill);
      model::RunSchemaScriptAsOne(raw.Transaction(), scripts.Build);
      model::RunSchemaScriptAsOne(raw.Transaction(), scripts.Settle);
      return;
    case TBefore::CutAfterBuild:
      model::RunSchemaScriptAsOne(raw.Transaction(), scripts.Fill);
      model::RunSchemaScriptAsOne(raw.Transaction(), scripts.Build);
      return;
    case TBefore::CutAfterFill:
      model::RunSchemaScriptAsOne(raw.Transaction(), scripts.Fill);
      return;
    case TBefore::OlderConsoleAddedColumns:
      for (const TSchemaStatement& statement : RewritingStep(c.Version)) {
        if (statement.Makes.Kind == TObject::Column) model::RunSchemaScript(raw.Transaction(), {statement});
      }
      return;
  }
}

// Every row of every table, each column by name in the order of the table's columns; the time
// a waiting notification gets from the upgrade is only tested for being there.
TRows AllRows(RawDatabase& raw) {
  TRows all;
  for (const model::TTableDef& table : model::SchemaTables()) {
    std::string columns;
    for (const auto& row : raw.Rows("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '" +
                                    model::UpperAsciiLetters(table.Name) + "' ORDER BY RDB$FIELD_POSITION")) {
      const std::string column = row[0] == "NOTIFICATIONDTIME" ? "IIF(NOTIFICATIONDTIME IS NULL, 'none', 'set')" : row[0];
      columns += (columns.empty() ? "" : ",") + column;
    }
    for (auto& row : raw.Rows("SELECT '" + table.Name + "'," + columns + " FROM " + table.Name + " ORDER BY Id")) {
      all.push_back(std::move(row));
    }
  }
  return all;
}

// What the catalogue says of the user tables' columns beyond names and types: defaults and the
// NOT NULL constraints.
TRows ColumnRules(RawDatabase& raw) {
  return raw.Rows(
      "SELECT TRIM(RDB$RELATION_NAME), TRIM(RDB$FIELD_NAME), COALESCE(RDB$NULL_FLAG, 0), "
      "IIF(RDB$DEFAULT_SOURCE IS NULL, 'no default', 'default') FROM RDB$RELATION_FIELDS "
      "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1, 2");
}

class UpgradeHoldingRows : public ::testing::TestWithParam<TCase> {};

TEST_P(UpgradeHoldingRows, KeepsEveryRowWithTheValuesOfTheRewritingUpgrade) {
  const TCase c = GetParam();
  ConsoleDatabase console;
  FirebirdTestFolder referenceFolder;
  const database::ConnectionParams reference{"", referenceFolder.Location() + model::kDatabaseFileName, "SYSDBA",
                                             "masterkey"};
  // The older database: rows at version 0, the older console's steps, more rows at the version.
  CreateVersion0Database(console.Params(), database::Connection::Writes::Buffered);
  {
    RawDatabase raw(console.Params());
    AddRows(raw, 0, 3000, 0);
    RunRewritingSteps(raw.Transaction(), 0, c.Version);
    if (c.Version > 0) AddRows(raw, c.Version, 500, 5000);
    raw.Exec("UPDATE HLGeneral SET DBaseVersion = " + std::to_string(c.Version) + " WHERE Id = 1");
  }
  std::filesystem::copy_file(console.Params().databasePath, reference.databasePath);
  Prepare(console.Params(), c);

  auto dbi = console.NewInterface();
  dbi->CreateOrUpgradeDatabase(false);
  EXPECT_EQ(dbi->GetDBaseVersion(), model::kCurrentDBaseVersion);
  dbi.reset();
  {
    RawDatabase raw(reference);
    RunRewritingSteps(raw.Transaction(), c.Version, model::kCurrentDBaseVersion);
    raw.Exec("UPDATE HLGeneral SET DBaseVersion = 27 WHERE Id = 1");
  }

  RawDatabase upgraded(console.Params());
  RawDatabase rewritten(reference);
  const TRows rows = AllRows(upgraded);
  const TRows expected = AllRows(rewritten);
  ASSERT_EQ(rows.size(), expected.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i] == expected[i]) continue;
    // The first differing row in full, then only their count.
    if (differing++ == 0) {
      EXPECT_EQ(rows[i], expected[i]) << "row " << i;
    }
  }
  EXPECT_EQ(differing, 0u) << "rows that read otherwise than after the rewriting upgrade";
  EXPECT_EQ(upgraded.Single("SELECT COUNT(*) FROM HLResults"), c.Version > 0 ? "3500" : "3000");
  EXPECT_EQ(ColumnRules(upgraded), ColumnRules(rewritten));
  EXPECT_EQ(Catalogue::Read(upgraded).WithSortedColumns().tables, ExpectedUpgradedDatabase().tables);
  EXPECT_EQ(upgraded.Single("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE = 'NOT NULL'"),
            rewritten.Single("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE = 'NOT NULL'"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpgradeHoldingRows,
    ::testing::Values(TCase{0, TBefore::Untouched}, TCase{0, TBefore::CutAfterFill}, TCase{0, TBefore::CutAfterBuild},
                      TCase{0, TBefore::CutAfterSettle}, TCase{0, TBefore::OlderConsoleAddedColumns},
                      TCase{7, TBefore::Untouched}, TCase{22, TBefore::OlderConsoleAddedColumns},
                      TCase{22, TBefore::CutAfterBuild}));

}  // namespace
}  // namespace harlune::testing
