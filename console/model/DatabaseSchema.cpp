/*
 * Holds the schema as constant lists of tables, columns, indexes and name orders, and turns each
 * piece into the statement text that creates it. Each list function builds its vector once, on the
 * first call, and hands out a reference that stays valid for the rest of the program. The text
 * functions only concatenate strings, with no quoting or checking, so the names and types must
 * already be valid statement text. CreateIdTriggerSql calls GeneratorName itself, so its trigger
 * uses the generator made by CreateGeneratorSql(GeneratorName(table)).
 */
#include "console/model/DatabaseSchema.h"

#include "console/model/AsciiCase.h"

namespace harlune::model {

// Order matters twice: tables come out in vector order, and CreateTableSql writes each table's
// columns in the order listed here, which fixes the column order of a new database.
const std::vector<TTableDef>& SchemaTables() {
  // A function-local static, so C++ builds it once even if first calls overlap. Every table
  // declares Id as INTEGER NOT NULL, which the PRIMARY KEY (Id) added by AddPrimaryKeySql needs.
  static const std::vector<TTableDef> tables{
      {"HLAdminPCs",
       {{"CanReadWrite", "CHAR(1)"}, {"Id", "INTEGER NOT NULL"}, {"IsMaster", "CHAR(1)"}, {"PCName", "VARCHAR(20)"}}},
      {"HLLogs",
       {{"Id", "INTEGER NOT NULL"},
        {"LogEntryType", "INTEGER"},
        {"LogEntryDateTime", "TIMESTAMP"},
        {"AgentId", "INTEGER"},
        {"Description", "VARCHAR(250)"}}},
      {"HLJobs",
       {{"Id", "INTEGER NOT NULL"},
        {"Deleted", "CHAR(1)"},
        {"Agent", "VARCHAR(20)"},
        {"AgentId", "INTEGER NOT NULL"},
        {"AgentIdForHB", "INTEGER"},
        {"JobType", "INTEGER"},
        {"Name", "VARCHAR(250)"},
        {"Folder", "VARCHAR(250)"},
        {"FileName", "VARCHAR(250)"},
        {"Selected", "CHAR(1)"},
        {"HighAlert", "CHAR(1)"},
        {"HotfixNum", "VARCHAR(50)"},
        {"IPAddress", "VARCHAR(50)"},
        {"InLiveView", "CHAR(1)"},
        {"Accelerated", "CHAR(1)"},
        {"DiskDriveI", "INTEGER"},
        {"PingAttempts", "INTEGER"},
        {"LastResultSuccess", "CHAR(1)"},
        {"LiveViewDesc", "VARCHAR(250)"},
        {"LastRunTime", "TIMESTAMP"},
        {"LastSuccessfulResult", "TIMESTAMP"},
        {"NextRunTime", "TIMESTAMP"},
        {"NotifyOnFailure", "CHAR(1)"},
        {"RenotifyOnFailure", "CHAR(1)"},
        {"RenotifyOnFailureEvery", "INTEGER"},
        {"RenotifyOnFailureTime", "TIMESTAMP"},
        {"HLService", "VARCHAR(250)"},
        {"SuccessfulSound", "VARCHAR(250)"},
        {"WebSite", "VARCHAR(250)"},
        {"RunEveryXMinutes", "INTEGER"},
        {"RunEveryXMinutesA", "INTEGER"},
        {"RunEveryXSeconds", "INTEGER"},
        {"PlaySoundNotification", "CHAR(1)"},
        {"NotificationFrequencyType", "INTEGER"},
        {"RunEveryDurationType", "INTEGER"},
        {"RunEveryDurationTypeA", "INTEGER"}}},
      {"HLJobsUsers", {{"Id", "INTEGER NOT NULL"}, {"JobId", "INTEGER"}, {"UserId", "INTEGER"}}},
      {"HLResults",
       {{"Id", "INTEGER NOT NULL"},
        {"AgentOK", "CHAR(1)"},
        {"Deleted", "CHAR(1)"},
        {"JobId", "INTEGER NOT NULL"},
        {"LastRunTime", "TIMESTAMP"},
        {"CPUUseage", "INTEGER"},
        {"DaysUptime", "INTEGER"},
        {"DiskSize", "INTEGER"},
        {"DiskSpaceLeft", "INTEGER"},
        {"HotfixIsInstalled", "INTEGER"},
        {"JobResultType", "INTEGER"},
        {"JobType", "INTEGER"},
        {"MemoryUseage", "INTEGER"},
        {"PingResultType", "INTEGER"},
        {"PingAttempts", "INTEGER"},
        {"ProcessIsRunning", "INTEGER"},
        {"FileAge", "INTEGER"},
        {"FileExists", "CHAR(1)"},
        {"ServiceIsRunning", "INTEGER"},
        {"WebsiteResponded", "CHAR(1)"},
        {"FileSize", "INTEGER"},
        {"FolderAge", "INTEGER"},
        {"FolderSize", "INTEGER"}}},
      {"HLAgents",
       {{"Id", "INTEGER NOT NULL"},
        {"Deleted", "CHAR(1)"},
        {"AgentName", "VARCHAR(250)"},
        {"KnownAs", "VARCHAR(100)"},
        {"MACAddress", "VARCHAR(30)"},
        {"CheckForJobsEvery", "INTEGER"}}},
      {"HLAlarms",
       {{"Id", "INTEGER NOT NULL"},
        {"Deleted", "CHAR(1)"},
        {"AlarmDateTime", "TIMESTAMP"},
        {"JobId", "INTEGER"},
        {"HasBeenRead", "CHAR(1)"},
        {"Info", "VARCHAR(250)"}}},
      {"HLAlarmRules",
       {{"Id", "INTEGER NOT NULL"},
        {"AgentOK", "CHAR(1)"},
        {"Deleted", "CHAR(1)"},
        {"Desc", "VARCHAR(250)"},
        {"JobId", "INTEGER"},
        {"AssociatedJob", "INTEGER"},
        {"FileExists", "CHAR(1)"},
        {"HotfixIsInstalled", "INTEGER"},
        {"WebsiteResponded", "CHAR(1)"},
        {"MaxCPUUseage", "INTEGER"},
        {"MinDiskSpace", "INTEGER"},
        {"MaxFilaAge", "INTEGER"},
        {"MinFileSize", "INTEGER"},
        {"MaxFileSize", "INTEGER"},
        {"MaxFolderAge", "INTEGER"},
        {"MinFolderSize", "INTEGER"},
        {"MaxFolderSize", "INTEGER"},
        {"MaxMemoryUseage", "INTEGER"},
        {"MaxUptime", "INTEGER"},
        {"PingResult", "INTEGER"},
        {"ProcessIsRunning", "INTEGER"},
        {"ServiceIsRunning", "INTEGER"},
        {"ConsecutiveResults", "INTEGER"}}},
      {"HLFilters", {{"Id", "INTEGER NOT NULL"}, {"FilterStr", "VARCHAR(255)"}, {"Selected", "CHAR(1)"}}},
      {"HLGeneral",
       {{"Id", "INTEGER NOT NULL"},
        {"DBaseVersion", "INTEGER"},
        {"MasterAdmin", "VARCHAR(50)"},
        {"ShutdownCode", "VARCHAR(10)"}}},
      {"HLNotifications",
       {{"Id", "INTEGER NOT NULL"},
        {"AssociatedJobType", "INTEGER"},
        {"JobId", "INTEGER"},
        {"UserId", "INTEGER"},
        {"NotificationDTime", "TIMESTAMP"},
        {"NotificationType", "INTEGER"},
        {"SuccessfulResult", "CHAR(1)"}}},
      {"HLNotificationRules",
       {{"Id", "INTEGER NOT NULL"},
        {"AssociatedJobType", "INTEGER"},
        {"JobId", "INTEGER"},
        {"UserId", "INTEGER"},
        {"NotificationType", "INTEGER"},
        {"Selected", "CHAR(1)"}}},
      {"HLUsers",
       {{"CanReadWrite", "CHAR(1)"},
        {"Deleted", "CHAR(1)"},
        {"Id", "INTEGER NOT NULL"},
        {"IsMaster", "CHAR(1)"},
        {"UserFullName", "VARCHAR(100)"},
        {"UserName", "VARCHAR(100)"},
        {"UserEncPassword", "VARCHAR(30)"},
        {"UserPassword", "VARCHAR(30)"},
        {"Selected", "CHAR(1)"},
        {"SMTPEmail", "VARCHAR(100)"}}},
      {"HLLatestResults",
       {{"Id", "INTEGER NOT NULL"}, {"JobId", "INTEGER NOT NULL"}, {"JobResultType", "INTEGER NOT NULL"}}},
  };
  return tables;
}

const std::vector<TIndexDef>& SchemaIndexes() {
  // Each index covers one column of one table; CreateIndexSql copies these names into the
  // statement unchecked, so they must match entries in SchemaTables.
  static const std::vector<TIndexDef> indexes{
      {"idxHLResultsJobId", "HLResults", "JobId"},
      {"idxLastRunTime", "HLResults", "LastRunTime"},
      {"idxHLAlarmsJobId", "HLAlarms", "JobId"},
      {"idxHLAlarmRulesJobId", "HLAlarmRules", "JobId"},
      {"idxHLNotificationsJobId", "HLNotifications", "JobId"},
      {"idxHLNotificationsUserId", "HLNotifications", "UserId"},
      {"idxHLNotificationsRulesJobId", "HLNotificationRules", "JobId"},
      {"idxHLNotificationsRulesUserId", "HLNotificationRules", "UserId"},
      {"idxHLJobsUsersJobId", "HLJobsUsers", "JobId"},
  };
  return indexes;
}

// Holds the same fourteen names as SchemaTables in a different order: here HLUsers comes before
// HLGeneral, in TriggerTableOrder after it, and in SchemaTables after the two notification tables.
const std::vector<std::string>& GeneratorTableOrder() {
  static const std::vector<std::string> tables{
      "HLAdminPCs", "HLLogs",    "HLJobs",    "HLJobsUsers",     "HLResults",           "HLAgents", "HLAlarms",
      "HLAlarmRules", "HLFilters", "HLUsers", "HLGeneral", "HLNotifications", "HLNotificationRules", "HLLatestResults"};
  return tables;
}

// A list of its own because its order differs from GeneratorTableOrder; building one from the
// other would change the order of the statements.
const std::vector<std::string>& TriggerTableOrder() {
  static const std::vector<std::string> tables{
      "HLAdminPCs", "HLLogs",    "HLJobs",  "HLJobsUsers",     "HLResults",           "HLAgents", "HLAlarms",
      "HLAlarmRules", "HLFilters", "HLGeneral", "HLUsers", "HLNotifications", "HLNotificationRules", "HLLatestResults"};
  return tables;
}

// Example: "HLJobs" gives "GEN_HLJOBS_ID"; CreateIdTriggerSql uses this same text, so the
// generator must exist under exactly this name.
std::string GeneratorName(std::string_view table) { return "GEN_" + UpperAsciiLetters(table) + "_ID"; }

// Takes the generator name, not the table name: CreateGeneratorSql(GeneratorName("HLJobs")) gives
// "CREATE GENERATOR GEN_HLJOBS_ID;".
std::string CreateGeneratorSql(std::string_view generator) { return "CREATE GENERATOR " + std::string(generator) + ";"; }

// Example: HLFilters gives "CREATE TABLE HLFilters(Id INTEGER NOT NULL,FilterStr
// VARCHAR(255),Selected CHAR(1));".
std::string CreateTableSql(const TTableDef& table) {
  std::string sql = "CREATE TABLE " + table.Name + "(";
  for (std::size_t i = 0; i < table.Columns.size(); ++i) {
    // The comma goes before every column but the first, so none trails; a table with no columns
    // would give "CREATE TABLE X();".
    sql += (i == 0 ? "" : ",") + table.Columns[i].Name + " " + table.Columns[i].Type;
  }
  return sql + ");";
}

// Unlike the other texts, the table name is upper-cased here: "HLJobs" gives "ALTER TABLE HLJOBS
// ADD PRIMARY KEY (Id);".
std::string AddPrimaryKeySql(std::string_view table) { return "ALTER TABLE " + UpperAsciiLetters(table) + " ADD PRIMARY KEY (Id);"; }

std::string CreateIndexSql(const TIndexDef& index) {
  return "CREATE INDEX " + index.Name + " ON " + index.Table + " (" + index.Column + ");";
}

// Keeps the table name's case: "HLJobs" gives "HLJobs_Id".
std::string IdTriggerName(std::string_view table) { return std::string(table) + "_Id"; }

std::string CreateIdTriggerSql(std::string_view table) {
  const std::string name(table);
  // Before each insert, an Id that is NULL, zero or negative is replaced by the next value of the
  // table's generator, stepping by 1; a positive Id supplied by the caller is kept. The body holds
  // its own ";", which is why the text closes with "^".
  return "CREATE TRIGGER " + IdTriggerName(table) + " FOR " + name +
         " ACTIVE BEFORE INSERT POSITION 0 AS BEGIN IF ((NEW.Id IS NULL) OR (NEW.Id <=0)) THEN NEW.Id = GEN_ID(" +
         GeneratorName(table) + ",1); END^";
}

std::string AddColumnSql(std::string_view table, std::string_view column, std::string_view type) {
  // Example: ("HLJobs", "Accelerated", "CHAR(1)") gives "ALTER TABLE HLJobs ADD Accelerated
  // CHAR(1);"; nothing checks whether the column already exists.
  return "ALTER TABLE " + std::string(table) + " ADD " + std::string(column) + " " + std::string(type) + ";";
}

}  // namespace harlune::model
