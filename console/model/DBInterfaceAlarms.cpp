// TDBInterface: raised alarms (HLAlarms) and alarm rules (HLAlarmRules) with their caches. Both
// are deleted softly: the row is flagged Deleted "T" and the loads of whole lists skip it.

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "console/model/DBInterface.h"
#include "console/model/RecordFieldMaps.h"

namespace harlune::model {
namespace {

// Builds the alarm rule map that AlarmRuleFields caches. Id is only read, Deleted is written as a
// fixed false flag on insert, and the other members take part in every statement. When
// fileAgeColumn is empty, MaxFileAge appears in no statement at all.
TFieldMap<THLAlarmRule> MakeAlarmRuleFields(std::string_view fileAgeColumn) {
  std::vector<TField<THLAlarmRule>> fields{
      {"Id", &THLAlarmRule::Id, kRead},
      {"AgentOK", YesNo(&THLAlarmRule::AgentOK), kEvery},
      {"Deleted", TFixedFlag{false}, kInsert},
      {"Desc", &THLAlarmRule::Desc, kEvery},
      {"FileExists", YesNo(&THLAlarmRule::FileExists), kEvery},
      {"JobId", &THLAlarmRule::JobId, kEvery},
      {"MaxCPUUseage", &THLAlarmRule::MaxCPUUseage, kEvery},
      {"MinDiskSpace", &THLAlarmRule::MinDiskSpace, kEvery},
      {"MinFileSize", &THLAlarmRule::MinFileSize, kEvery},
      {"MaxFileSize", &THLAlarmRule::MaxFileSize, kEvery},
      {"MinFolderSize", &THLAlarmRule::MinFolderSize, kEvery},
      {"MaxFolderSize", &THLAlarmRule::MaxFolderSize, kEvery},
      {"MaxMemoryUseage", &THLAlarmRule::MaxMemoryUseage, kEvery},
      {"MaxUptime", &THLAlarmRule::MaxUptime, kEvery},
      {"PingResult", &THLAlarmRule::PingResult, kEvery},
      {"ProcessIsRunning", &THLAlarmRule::ProcessIsRunning, kEvery},
      {"ServiceIsRunning", &THLAlarmRule::ServiceIsRunning, kEvery},
      {"WebsiteResponded", YesNo(&THLAlarmRule::WebsiteResponded), kEvery},
      {"ConsecutiveResults", &THLAlarmRule::ConsecutiveResults, kEvery},
  };
  // The limit in days follows the other columns of every statement, where the database has it.
  if (!fileAgeColumn.empty()) {
    // The column keeps the spelling the database uses, but WithParam keeps the parameter named
    // "MaxFileAge". Both spellings therefore bind the member under one name.
    fields.push_back(
        TField<THLAlarmRule>(std::string(fileAgeColumn), &THLAlarmRule::MaxFileAge, kEvery).WithParam("MaxFileAge"));
  }
  return {"HLAlarmRules", std::move(fields), TStatementForm().MoveInInsert("JobId", "AgentOK").MoveInUpdate("JobId", "")};
}

// Searches only the cached list, so rows added since its last load are not seen. The result is
// true when at least one record carries jobId.
template <typename TRecord>
bool AnyForJob(const THLList<TRecord>& list, int32_t jobId) {
  return list.FindFirst([jobId](const TRecord& record) { return record.JobId == jobId; }) != nullptr;
}

}  // namespace

// Built once, on first use. Alarms are read and inserted but never updated through this map.
// Deleted goes in as false, so a new alarm passes the Deleted = 'F' filter of LoadAlarms.
const TFieldMap<THLAlarm>& AlarmFields() {
  static const TFieldMap<THLAlarm> fields("HLAlarms",
                                          {
                                              {"Id", &THLAlarm::Id, kRead},
                                              {"AlarmDateTime", &THLAlarm::AlarmDateTime, kRead | kInsert},
                                              {"Deleted", TFixedFlag{false}, kInsert},
                                              {"JobId", &THLAlarm::JobId, kRead | kInsert},
                                              {"HasBeenRead", &THLAlarm::HasBeenRead, kRead | kInsert},
                                              {"Info", &THLAlarm::Info, kRead | kInsert},
                                          },
                                          TStatementForm().MoveInInsert("JobId", ""));
  return fields;
}

// Each of the three maps is built once. The name must match exactly and is case-sensitive:
// "MaxFilaAge" gives the map for that spelling, "" gives the map without the column, and anything
// else throws std::logic_error.
const TFieldMap<THLAlarmRule>& AlarmRuleFields(std::string_view fileAgeColumn) {
  static const TFieldMap<THLAlarmRule> withoutFileAge = MakeAlarmRuleFields("");
  static const TFieldMap<THLAlarmRule> created = MakeAlarmRuleFields("MaxFilaAge");
  static const TFieldMap<THLAlarmRule> upgraded = MakeAlarmRuleFields("MaxFileAge");
  if (fileAgeColumn.empty()) return withoutFileAge;
  if (fileAgeColumn == "MaxFilaAge") return created;
  if (fileAgeColumn == "MaxFileAge") return upgraded;
  throw std::logic_error("An alarm rule has no file-age column " + std::string(fileAgeColumn));
}

// The answer is kept in FileAgeColumn once found. If neither column exists, FileAgeColumn stays
// empty, the system table is queried again on each call, and the empty name selects the map
// without the column.
const std::string& TDBInterface::AlarmRuleFileAgeColumn() {
  const std::lock_guard guard(Lock);
  if (FileAgeColumn.empty()) {
    RunRead(
        "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'HLALARMRULES' AND "
        "RDB$FIELD_NAME IN ('MAXFILEAGE','MAXFILAAGE') ORDER BY RDB$FIELD_NAME DESC",
        {}, [&](const database::Query& query) {
          // With DESC order, MAXFILEAGE sorts before MAXFILAAGE ('E' after 'A'). Keeping only the
          // first row means MaxFileAge wins when both columns exist.
          if (FileAgeColumn.empty()) {
            // The system table stores names in upper case. They are mapped back to the mixed-case
            // spellings that AlarmRuleFields accepts.
            FileAgeColumn = query.Field(0).AsText() == "MAXFILEAGE" ? "MaxFileAge" : "MaxFilaAge";
          }
        });
  }
  return FileAgeColumn;
}

// Stamps the copy with the current time and marks it unread, whatever the caller set. AlarmList is
// not updated, so AlarmExistsForJob only sees this alarm after LoadAlarms.
THLAlarm TDBInterface::AddAlarm(const THLAlarm& alarm) {
  const std::lock_guard guard(Lock);
  THLAlarm raised = alarm;
  raised.AlarmDateTime = Clock();
  raised.HasBeenRead = false;
  RunChange(AlarmFields().InsertSql(), [&](database::Query& query) { AlarmFields().SetInsertParams(query, raised); });
  // The insert does not report the Id its trigger gave. Answers raise at most one alarm per job,
  // so the job's newest row is this one.
  RunRead("SELECT MAX(Id) FROM HLAlarms WHERE JobId = " + std::to_string(raised.JobId), {},
          [&](const database::Query& query) { raised.Id = query.Field(0).AsInt32(); });
  return raised;
}

// Answers from the cache only, so it reflects the last LoadAlarms.
bool TDBInterface::AlarmExistsForJob(int32_t jobId) {
  const std::lock_guard guard(Lock);
  return AnyForJob(AlarmList, jobId);
}

// Soft delete: only the flag changes. The cached entry stays until the next LoadAlarms.
void TDBInterface::DeleteAlarm(int32_t id) {
  RunChange("UPDATE HLAlarms SET Deleted = 'T' WHERE Id = " + std::to_string(id));
}

void TDBInterface::LoadAlarms() {
  // Newest first. Rows whose Deleted is NULL are skipped too, since NULL = 'F' is not true in SQL.
  LoadList(AlarmFields().SelectSql() + " WHERE Deleted = 'F' ORDER BY AlarmDateTime DESC", AlarmFields(), AlarmList);
}

// The column name is resolved first so the insert names the column the database has. AlarmRuleList
// is not updated.
void TDBInterface::AddAlarmRule(const THLAlarmRule& rule) {
  const std::lock_guard guard(Lock);
  const TFieldMap<THLAlarmRule>& fields = AlarmRuleFields(AlarmRuleFileAgeColumn());
  RunChange(fields.InsertSql(), [&](database::Query& query) { fields.SetInsertParams(query, rule); });
}

bool TDBInterface::AlarmRuleExistsForJob(int32_t jobId) {
  const std::lock_guard guard(Lock);
  return AnyForJob(AlarmRuleList, jobId);
}

// Plain assignment, so every member is copied.
void TDBInterface::CopyAlarmRule(const THLAlarmRule& source, THLAlarmRule& target) { target = source; }

// Soft delete; AlarmRuleList keeps the rule until LoadAlarmRules runs.
void TDBInterface::DeleteAlarmRule(int32_t id) {
  RunChange("UPDATE HLAlarmRules SET Deleted = 'T' WHERE Id = " + std::to_string(id));
}

void TDBInterface::LoadAlarmRules() {
  const std::lock_guard guard(Lock);
  const TFieldMap<THLAlarmRule>& fields = AlarmRuleFields(AlarmRuleFileAgeColumn());
  LoadList(fields.SelectSql() + " WHERE Deleted = 'F'", fields, AlarmRuleList);
}

// Reads from the database, not the cache, so it also finds rules added since the last load.
void TDBInterface::GetAlarmRule(int32_t id, THLAlarmRule& rule) {
  const std::lock_guard guard(Lock);
  const TFieldMap<THLAlarmRule>& fields = AlarmRuleFields(AlarmRuleFileAgeColumn());
  RunRead(fields.SelectSql() + " WHERE Id = " + std::to_string(id), {}, fields.Into(rule));
}

// Copies the first cached rule for the job. When none is cached, rule is left as the caller passed
// it.
void TDBInterface::GetAlarmRuleForJob(int32_t jobId, THLAlarmRule& rule) {
  const std::lock_guard guard(Lock);
  if (const THLAlarmRule* cached =
          AlarmRuleList.FindFirst([jobId](const THLAlarmRule& r) { return r.JobId == jobId; })) {
    CopyAlarmRule(*cached, rule);
  }
}

// Writes every kEvery column of the row with rule.Id, including the file-age column under
// whichever spelling the database has. AlarmRuleList is not changed.
void TDBInterface::UpdateAlarmRule(const THLAlarmRule& rule) {
  const std::lock_guard guard(Lock);
  const TFieldMap<THLAlarmRule>& fields = AlarmRuleFields(AlarmRuleFileAgeColumn());
  RunChange(fields.UpdateSql(rule.Id), [&](database::Query& query) { fields.SetUpdateParams(query, rule); });
}

}  // namespace harlune::model
