/*
 * Builds the scripts that carry a database from an older schema version to the current one.
 * PhasedStep returns, for each version, the statements a TStepBuilder made, each tagged Fill,
 * Build or Settle. UpgradeStep flattens one version's step in builder order. UpgradeScripts walks
 * every version from the given one up to kCurrentDBaseVersion and sorts all their statements into
 * three scripts by phase. Every statement names what it makes or needs, so the runner in
 * SchemaScript.cpp can repeat a half-done upgrade.
 */
#include "console/model/SchemaUpgrade.h"

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

#include "console/model/DatabaseSchema.h"
#include "console/model/DateTime.h"
#include "console/model/HLJob.h"

namespace harlune::model {
namespace {

using database::Value;
using TKind = TSchemaStatement::TKind;
using TObject = TSchemaObject::TKind;

// Fill gives rows that still hold NULL a value, Build adds the objects, and Settle drops the NOT
// NULL and DEFAULT that AddColumn puts on a column while adding it.
enum class TPhase { Fill, Build, Settle };

struct TPhasedStatement {
  TPhase Phase;
  TSchemaStatement Statement;
};

// The value as a literal of a statement's text. The values are the console's own constants and
// its clock, never outside input.
std::string SqlLiteral(const Value& value) {
  // A DEFAULT clause is part of the statement text rather than a parameter, so the value is
  // written out here as a literal.
  const auto& raw = value.Raw();
  if (const auto* integer = std::get_if<std::int64_t>(&raw)) return std::to_string(*integer);
  if (const auto* text = std::get_if<std::string>(&raw)) {
    std::string quoted = "'";
    // Each single quote is doubled, so the text it's becomes 'it''s'.
    for (char c : *text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
  }
  if (const auto* dateTime = std::get_if<database::DateTimeValue>(&raw)) {
    const TDateTimeParts parts = DecodeDateTime(dateTime->days);
    char text[40];
    // Dates are written as 'YYYY-MM-DD hh:mm:ss.mmm'; for a four-digit year that is 25 characters,
    // well inside the 40-byte buffer.
    std::snprintf(text, sizeof text, "'%04d-%02d-%02d %02d:%02d:%02d.%03d'", parts.Year, parts.Month, parts.Day,
                  parts.Hour, parts.Minute, parts.Second, parts.MilliSecond);
    return text;
  }
  // Any other kind of raw value raises, so no step can give a column a default that has no literal
  // form.
  throw std::logic_error("An upgrade step gives a column a value of a kind that has no literal");
}

// Builds the statements of one step in order. Each statement names what it makes or needs, so a
// step that stopped half-way runs again over its own work: what is already there is left as it is.
class TStepBuilder {
 public:
  TStepBuilder& AddColumn(const std::string& table, const std::string& column, const std::string& type,
                          std::optional<Value> newRowValue = std::nullopt) {
    const TSchemaObject made{TObject::Column, table, column};
    // Without a value for new rows, one Build statement adds a nullable column with no default,
    // and existing rows hold NULL in it.
    if (!newRowValue) {
      Add(TPhase::Build, {TKind::Statement, AddColumnSql(table, column, type), {}, made, {}});
      return *this;
    }
    // Only rows that have no value yet: running again never overwrites what was stored since.
    Add(TPhase::Fill, {TKind::Statement, "UPDATE " + table + " SET " + column + "=:" + column + " WHERE " + column +
                                             " IS NULL",
                       {{column, *newRowValue}}, {}, {TObject::NullableColumn, table, column}});
    // With a value, the column is added as NOT NULL with that value as its default; the two Settle
    // statements later drop both, leaving a nullable column without a default.
    Add(TPhase::Build,
        {TKind::Statement, AddColumnSql(table, column, type + " DEFAULT " + SqlLiteral(*newRowValue) + " NOT NULL"), {},
         made, {}});
    const std::string alter = "ALTER TABLE " + table + " ALTER " + column;
    // Each Settle statement runs only while the column still has the property it removes, so a
    // repeat run skips what is done; the runner strips the trailing ';'.
    Add(TPhase::Settle, {TKind::Statement, alter + " DROP NOT NULL;", {}, {}, {TObject::NotNullColumn, table, column}});
    Add(TPhase::Settle, {TKind::Statement, alter + " DROP DEFAULT;", {}, {}, {TObject::ColumnDefault, table, column}});
    return *this;
  }
  // The generator name comes from GeneratorName, and Makes records it, so an existing generator is
  // left alone.
  TStepBuilder& Generator(const std::string& table) {
    const std::string generator = GeneratorName(table);
    Add(TPhase::Build, {TKind::Statement, CreateGeneratorSql(generator), {}, {TObject::Generator, {}, generator}, {}});
    return *this;
  }
  // The columns are moved into the table definition; the statement is skipped once a table of that
  // name exists.
  TStepBuilder& Table(const std::string& name, std::vector<TColumnDef> columns) {
    Add(TPhase::Build,
        {TKind::Statement, CreateTableSql({name, std::move(columns)}), {}, {TObject::Table, name, {}}, {}});
    return *this;
  }
  TStepBuilder& PrimaryKey(const std::string& table) {
    Add(TPhase::Build, {TKind::Statement, AddPrimaryKeySql(table), {}, {TObject::PrimaryKey, table, {}}, {}});
    return *this;
  }
  TStepBuilder& Index(const std::string& name, const std::string& table, const std::string& column) {
    Add(TPhase::Build, {TKind::Statement, CreateIndexSql({name, table, column}), {}, {TObject::Index, {}, name}, {}});
    return *this;
  }
  // Recorded under IdTriggerName(table), so the statement is skipped once a trigger of that name
  // exists.
  TStepBuilder& Trigger(const std::string& table) {
    Add(TPhase::Build,
        {TKind::Trigger, CreateIdTriggerSql(table), {}, {TObject::Trigger, {}, IdTriggerName(table)}, {}});
    return *this;
  }
  // Moves the statements out and leaves the builder empty; each call of PhasedStep uses a fresh
  // builder.
  std::vector<TPhasedStatement> Build() { return std::move(statements_); }

 private:
  void Add(TPhase phase, TSchemaStatement statement) { statements_.push_back({phase, std::move(statement)}); }
  std::vector<TPhasedStatement> statements_;
};

// The values a new row gets: flags as "T"/"F", a yes/no answer 0 as "T" and 2 as "F".
const Value kTrue = Value::Flag(true);
const Value kFalse = Value::Flag(false);
const Value kEmpty = Value::Text("");
Value Int(int64_t value) { return Value::Integer(value); }

// Each case is the step from version fromVersion to fromVersion + 1, as UpgradeScripts counts
// them; a version with no case raises out_of_range.
std::vector<TPhasedStatement> PhasedStep(int32_t fromVersion) {
  TStepBuilder step;
  switch (fromVersion) {
    case 0:
      // The calls chain because each returns the builder itself, and Build ends the chain with the
      // statements in call order.
      return step.AddColumn("HLResults", "FileAge", "INTEGER", Int(-1))
          .AddColumn("HLResults", "FileExists", "CHAR(1)", kFalse)
          .AddColumn("HLResults", "FolderAge", "INTEGER")
          .AddColumn("HLAlarmRules", "MaxFileAge", "INTEGER")
          .AddColumn("HLAlarmRules", "FileExists", "CHAR(1)", kTrue)
          .AddColumn("HLAlarmRules", "MaxFolderAge", "INTEGER")
          .Build();
    case 1:
      return step.AddColumn("HLResults", "WebsiteResponded", "CHAR(1)", kFalse)
          .AddColumn("HLAlarmRules", "WebsiteResponded", "CHAR(1)", kTrue)
          .AddColumn("HLJobs", "WebSite", "VARCHAR(250)", kEmpty)
          .Build();
    case 2:
      return step.Generator("HLNotifications")
          .Table("HLNotifications", {{"Id", "INTEGER NOT NULL"},
                                     {"AssociatedJobType", "INTEGER"},
                                     {"JobId", "INTEGER"},
                                     {"UserId", "INTEGER"},
                                     {"NotificationType", "INTEGER"}})
          .Table("HLUsers", {{"Id", "INTEGER NOT NULL"}, {"UserName", "VARCHAR(100)"}, {"SMTPEmail", "VARCHAR(100)"}})
          .PrimaryKey("HLNotifications")
          .PrimaryKey("HLUsers")
          .Index("idxHLNotificationsJobId", "HLNotifications", "JobId")
          .Index("idxHLNotificationsUserId", "HLNotifications", "UserId")
          .Trigger("HLNotifications")
          .Generator("HLUsers")  // the users' trigger needs it; older databases may lack it
          .Trigger("HLUsers")
          .Build();
    case 3:
      // Here the trigger comes before the primary key; within Build the statements keep the order
      // of these calls.
      return step.Generator("HLNotificationRules")
          .Table("HLNotificationRules", {{"Id", "INTEGER NOT NULL"},
                                         {"AssociatedJobType", "INTEGER"},
                                         {"JobId", "INTEGER"},
                                         {"UserId", "INTEGER"},
                                         {"NotificationType", "INTEGER"},
                                         {"Selected", "CHAR(1)"}})
          .Trigger("HLNotificationRules")
          .PrimaryKey("HLNotificationRules")
          .Index("idxHLNotificationRulesJobId", "HLNotificationRules", "JobId")
          .Index("idxHLNotificationRulesUserId", "HLNotificationRules", "UserId")
          .Build();
    case 4:
      return step.Generator("HLLatestResults")
          .AddColumn("HLJobs", "InLiveView", "CHAR(1)", kFalse)
          .Table("HLLatestResults",
                 {{"Id", "INTEGER NOT NULL"}, {"JobId", "INTEGER NOT NULL"}, {"JobResultType", "INTEGER NOT NULL"}})
          .PrimaryKey("HLLatestResults")
          .Trigger("HLLatestResults")
          .Build();
    case 5:
      return step.AddColumn("HLJobs", "AgentIdForHB", "INTEGER", Int(0)).Build();
    case 6:
      return step.AddColumn("HLJobs", "Agent", "VARCHAR(20)", kEmpty)
          .AddColumn("HLJobs", "LastResultSuccess", "CHAR(1)", kFalse)
          .Build();
    case 7:
      return step.AddColumn("HLResults", "AgentOK", "CHAR(1)", kFalse).Build();
    case 8:
      return step.AddColumn("HLAlarmRules", "AgentOK", "CHAR(1)", kFalse).Build();
    case 9:
      return step.AddColumn("HLAgents", "MACAddress", "VARCHAR(30)", kEmpty)
          .AddColumn("HLJobs", "HighAlert", "CHAR(1)", kTrue)
          .Build();
    case 10:
      return step.Generator("HLFilters")
          .Table("HLFilters", {{"Id", "INTEGER NOT NULL"}, {"FilterStr", "VARCHAR(255)"}, {"Selected", "CHAR(1)"}})
          .PrimaryKey("HLFilters")
          .Trigger("HLFilters")
          .Build();
    case 11:
      return step.AddColumn("HLJobs", "NotifyOnFailure", "CHAR(1)", kFalse).Build();
    case 12:
      return step.AddColumn("HLNotifications", "SuccessfulResult", "CHAR(1)", kFalse).Build();
    case 13:
      // Existing jobs get kZeroDateTime here and kNoRenotifyTime in the next step, the same values
      // a new THLJob starts with.
      return step.AddColumn("HLJobs", "LastSuccessfulResult", "TIMESTAMP", Value::DateTime(kZeroDateTime))
          .AddColumn("HLJobs", "RenotifyOnFailure", "CHAR(1)", kFalse)
          .AddColumn("HLJobs", "RenotifyOnFailureEvery", "INTEGER", Int(0))
          .Build();
    case 14:
      return step.AddColumn("HLJobs", "RenotifyOnFailureTime", "TIMESTAMP", Value::DateTime(kNoRenotifyTime)).Build();
    case 15:
      return step.AddColumn("HLGeneral", "MasterAdmin", "VARCHAR(50)").Build();
    case 16:
      return step.AddColumn("HLUsers", "Selected", "CHAR(1)", kTrue).Build();
    case 17:
      return step.Generator("HLAdminPCs")
          .Table("HLAdminPCs", {{"CanReadWrite", "CHAR(1)"},
                                {"Id", "INTEGER NOT NULL"},
                                {"IsMaster", "CHAR(1)"},
                                {"PCName", "VARCHAR(20)"}})
          .PrimaryKey("HLAdminPCs")
          .Trigger("HLAdminPCs")
          .Build();
    case 18:
      // A pending notification is dated when it is made; one already waiting gets the upgrade's time.
      return step.AddColumn("HLNotifications", "NotificationDTime", "TIMESTAMP", Value::DateTime(Now())).Build();
    case 19:
      return step.AddColumn("HLUsers", "CanReadWrite", "CHAR(1)", kFalse).AddColumn("HLUsers", "IsMaster", "CHAR(1)").Build();
    case 20:
      return step.AddColumn("HLUsers", "UserPassword", "VARCHAR(30)", kEmpty).Build();
    case 21:
      return step.AddColumn("HLUsers", "UserFullName", "VARCHAR(100)", kEmpty).Build();
    case 22:
      // Results start at 2 and alarm rules at 0 for ServiceIsRunning and ProcessIsRunning,
      // matching the defaults of THLResult and THLAlarmRule.
      return step.AddColumn("HLJobs", "HLService", "VARCHAR(250)", kEmpty)
          .AddColumn("HLResults", "ServiceIsRunning", "INTEGER", Int(2))
          .AddColumn("HLAlarmRules", "ServiceIsRunning", "INTEGER", Int(0))
          .AddColumn("HLJobs", "HotfixNum", "VARCHAR(50)", kEmpty)
          .AddColumn("HLResults", "HotfixIsInstalled", "INTEGER", Int(2))
          .AddColumn("HLAlarmRules", "HotfixIsInstalled", "INTEGER")
          .Build();
    case 23:
      return step.AddColumn("HLUsers", "UserEncPassword", "VARCHAR(30)")
          .AddColumn("HLResults", "ProcessIsRunning", "INTEGER", Int(2))
          .AddColumn("HLAlarmRules", "ProcessIsRunning", "INTEGER", Int(0))
          .Build();
    case 24:
      return step.AddColumn("HLUsers", "Deleted", "CHAR(1)", kFalse).Build();
    case 25:
      return step.Generator("HLJobsUsers")
          .Table("HLJobsUsers", {{"Id", "INTEGER NOT NULL"}, {"JobId", "INTEGER"}, {"UserId", "INTEGER"}})
          .PrimaryKey("HLJobsUsers")
          .Index("idxHLJobsUsersJobId", "HLJobsUsers", "JobId")
          .Trigger("HLJobsUsers")
          .AddColumn("HLJobs", "LiveViewDesc", "VARCHAR(250)", kEmpty)
          .AddColumn("HLAlarmRules", "Desc", "VARCHAR(250)", kEmpty)
          .Build();
    case 26:
      return step.AddColumn("HLJobs", "RunEveryXSeconds", "INTEGER", Int(30)).Build();
    default:
      throw std::out_of_range("There is no upgrade step from schema version " + std::to_string(fromVersion));
  }
}

}  // namespace

TSchemaScript UpgradeStep(int32_t fromVersion) {
  TSchemaScript script;
  // Statements keep builder order with the phases interleaved: one AddColumn with a value gives
  // Fill, Build, Settle, Settle in a row.
  for (TPhasedStatement& phased : PhasedStep(fromVersion)) script.push_back(std::move(phased.Statement));
  return script;
}

TUpgradeScripts UpgradeScripts(int32_t fromVersion) {
  // Without this call, a version that the loop below never enters would return three empty scripts
  // instead of an error.
  if (fromVersion < 0 || fromVersion >= kCurrentDBaseVersion) PhasedStep(fromVersion);  // raises
  TUpgradeScripts scripts;
  // Within each phase the statements keep version order, then builder order; from version 12, Fill
  // holds the SuccessfulResult UPDATE followed by the three UPDATEs of step 13.
  for (int32_t version = fromVersion; version < kCurrentDBaseVersion; ++version) {
    for (TPhasedStatement& phased : PhasedStep(version)) {
      TSchemaScript& script = phased.Phase == TPhase::Fill    ? scripts.Fill
                              : phased.Phase == TPhase::Build ? scripts.Build
                                                              : scripts.Settle;
      script.push_back(std::move(phased.Statement));
    }
  }
  return scripts;
}

}  // namespace harlune::model
