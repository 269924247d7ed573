// TDBInterface: raised alarms (HLAlarms) and alarm rules (HLAlarmRules) with their caches. Both
// are deleted softly: the row is flagged Deleted "T" and the loads of whole lists skip it.

#include <memory>

#include "console/model/DBInterface.h"
#include "console/model/DBInterfaceRows.h"

namespace harlune::model {
namespace {

constexpr const char* kRuleColumns =
    "SELECT Id,AgentOK,Desc,FileExists,JobId,MaxCPUUseage,MinDiskSpace,MinFileSize,MaxFileSize,MinFolderSize,"
    "MaxFolderSize,MaxMemoryUseage,MaxUptime,PingResult,ProcessIsRunning,ServiceIsRunning,WebsiteResponded,"
    "ConsecutiveResults";

// The limit in days sits beside the 17 columns of every rule statement, where the database has it.
std::string FileAgeColumnList(const std::string& column) { return column.empty() ? "" : "," + column; }

void ReadRule(const database::Query& query, bool withFileAge, THLAlarmRule& rule) {
  TFieldCursor row(query);
  rule.Id = row.Int();
  rule.AgentOK = row.YesNo();
  rule.Desc = row.Text();
  rule.FileExists = row.YesNo();
  rule.JobId = row.Int();
  rule.MaxCPUUseage = row.Int();
  rule.MinDiskSpace = row.Int();
  rule.MinFileSize = row.Int();
  rule.MaxFileSize = row.Int();
  rule.MinFolderSize = row.Int();
  rule.MaxFolderSize = row.Int();
  rule.MaxMemoryUseage = row.Int();
  rule.MaxUptime = row.Int();
  rule.PingResult = row.Int();
  rule.ProcessIsRunning = row.Int();
  rule.ServiceIsRunning = row.Int();
  rule.WebsiteResponded = row.YesNo();
  rule.ConsecutiveResults = row.Int();
  if (withFileAge) {
    rule.MaxFileAge = row.Int();
  }
}

void SetRuleParams(database::Query& query, const THLAlarmRule& rule, bool withFileAge) {
  query.SetText("AgentOK", TDBInterface::YesNoToTF(rule.AgentOK));
  query.SetInteger("JobId", rule.JobId);
  query.SetText("Desc", rule.Desc);
  query.SetText("FileExists", TDBInterface::YesNoToTF(rule.FileExists));
  query.SetInteger("MaxCPUUseage", rule.MaxCPUUseage);
  query.SetInteger("MinDiskSpace", rule.MinDiskSpace);
  query.SetInteger("MinFileSize", rule.MinFileSize);
  query.SetInteger("MaxFileSize", rule.MaxFileSize);
  query.SetInteger("MinFolderSize", rule.MinFolderSize);
  query.SetInteger("MaxFolderSize", rule.MaxFolderSize);
  query.SetInteger("MaxMemoryUseage", rule.MaxMemoryUseage);
  query.SetInteger("MaxUptime", rule.MaxUptime);
  query.SetInteger("PingResult", rule.PingResult);
  query.SetInteger("ProcessIsRunning", rule.ProcessIsRunning);
  query.SetInteger("ServiceIsRunning", rule.ServiceIsRunning);
  query.SetText("WebsiteResponded", TDBInterface::YesNoToTF(rule.WebsiteResponded));
  query.SetInteger("ConsecutiveResults", rule.ConsecutiveResults);
  if (withFileAge) {
    query.SetInteger("MaxFileAge", rule.MaxFileAge);
  }
}

template <typename TRecord>
bool AnyForJob(const THLList<TRecord>& list, int32_t jobId) {
  for (int32_t i = 0; i < list.Count(); ++i) {
    if (list.GetItem(i).JobId == jobId) {
      return true;
    }
  }
  return false;
}

}  // namespace

const std::string& TDBInterface::AlarmRuleFileAgeColumn() {
  const std::lock_guard guard(Lock);
  if (FileAgeColumn.empty()) {
    RunRead(
        "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'HLALARMRULES' AND "
        "RDB$FIELD_NAME IN ('MAXFILEAGE','MAXFILAAGE') ORDER BY RDB$FIELD_NAME DESC",
        {}, [&](const database::Query& query) {
          if (FileAgeColumn.empty()) {
            FileAgeColumn = query.Field(0).AsText() == "MAXFILEAGE" ? "MaxFileAge" : "MaxFilaAge";
          }
        });
  }
  return FileAgeColumn;
}

void TDBInterface::AddAlarm(const THLAlarm& alarm) {
  RunChange("insert into HLAlarms (JobId,AlarmDateTime,Deleted,HasBeenRead,Info) values "
            "(:JobId,:AlarmDateTime,:Deleted,:HasBeenRead,:Info)",
            [&](database::Query& query) {
              query.SetInteger("JobId", alarm.JobId);
              query.SetDateTime("AlarmDateTime", Clock());
              query.SetText("Deleted", BoolToTF(false));
              query.SetText("HasBeenRead", BoolToTF(false));
              query.SetText("Info", alarm.Info);
            });
}

bool TDBInterface::AlarmExistsForJob(int32_t jobId) {
  const std::lock_guard guard(Lock);
  return AnyForJob(AlarmList, jobId);
}

void TDBInterface::DeleteAlarm(int32_t id) {
  RunChange("UPDATE HLAlarms SET Deleted = 'T' WHERE Id = " + std::to_string(id));
}

void TDBInterface::LoadAlarms() {
  const std::lock_guard guard(Lock);
  AlarmList.Clear();
  RunRead("SELECT Id,AlarmDateTime,JobId,HasBeenRead,Info FROM HLAlarms WHERE Deleted = 'F' ORDER BY AlarmDateTime DESC",
          {}, [&](const database::Query& query) {
            auto alarm = std::make_unique<THLAlarm>();
            TFieldCursor row(query);
            alarm->Id = row.Int();
            alarm->AlarmDateTime = row.DateTime();
            alarm->JobId = row.Int();
            alarm->HasBeenRead = row.Flag();
            alarm->Info = row.Text();
            AlarmList.Add(std::move(alarm));
          });
}

void TDBInterface::AddAlarmRule(const THLAlarmRule& rule) {
  const std::lock_guard guard(Lock);
  const std::string& fileAge = AlarmRuleFileAgeColumn();
  const bool withFileAge = !fileAge.empty();
  RunChange("insert into HLAlarmRules (AgentOK,JobId,Deleted,Desc,FileExists,MaxCPUUseage,MinDiskSpace,MinFileSize,"
            "MaxFileSize,MinFolderSize,MaxFolderSize,MaxMemoryUseage,MaxUptime,PingResult,ProcessIsRunning,"
            "ServiceIsRunning,WebsiteResponded,ConsecutiveResults" +
                FileAgeColumnList(fileAge) +
                ") values (:AgentOK,:JobId,:Deleted,:Desc,:FileExists,:MaxCPUUseage,:MinDiskSpace,:MinFileSize,"
                ":MaxFileSize,:MinFolderSize,:MaxFolderSize,:MaxMemoryUseage,:MaxUptime,:PingResult,"
                ":ProcessIsRunning,:ServiceIsRunning,:WebsiteResponded,:ConsecutiveResults" +
                std::string(withFileAge ? ",:MaxFileAge" : "") + ")",
            [&](database::Query& query) {
              SetRuleParams(query, rule, withFileAge);
              query.SetText("Deleted", BoolToTF(false));
            });
}

bool TDBInterface::AlarmRuleExistsForJob(int32_t jobId) {
  const std::lock_guard guard(Lock);
  return AnyForJob(AlarmRuleList, jobId);
}

void TDBInterface::CopyAlarmRule(const THLAlarmRule& source, THLAlarmRule& target) { target = source; }

void TDBInterface::DeleteAlarmRule(int32_t id) {
  RunChange("UPDATE HLAlarmRules SET Deleted = 'T' WHERE Id = " + std::to_string(id));
}

void TDBInterface::LoadAlarmRules() {
  const std::lock_guard guard(Lock);
  AlarmRuleList.Clear();
  const std::string& fileAge = AlarmRuleFileAgeColumn();
  RunRead(kRuleColumns + FileAgeColumnList(fileAge) + " FROM HLAlarmRules WHERE Deleted = 'F'", {},
          [&](const database::Query& query) {
            auto rule = std::make_unique<THLAlarmRule>();
            ReadRule(query, !fileAge.empty(), *rule);
            AlarmRuleList.Add(std::move(rule));
          });
}

void TDBInterface::GetAlarmRule(int32_t id, THLAlarmRule& rule) {
  const std::lock_guard guard(Lock);
  const std::string& fileAge = AlarmRuleFileAgeColumn();
  RunRead(kRuleColumns + FileAgeColumnList(fileAge) + " FROM HLAlarmRules WHERE Id = " + std::to_string(id), {},
          [&](const database::Query& query) {
            THLAlarmRule read = rule;
            ReadRule(query, !fileAge.empty(), read);
            rule = read;
          });
}

void TDBInterface::GetAlarmRuleForJob(int32_t jobId, THLAlarmRule& rule) {
  const std::lock_guard guard(Lock);
  for (int32_t i = 0; i < AlarmRuleList.Count(); ++i) {
    if (AlarmRuleList.GetItem(i).JobId == jobId) {
      CopyAlarmRule(AlarmRuleList.GetItem(i), rule);
      return;
    }
  }
}

void TDBInterface::UpdateAlarmRule(const THLAlarmRule& rule) {
  const std::lock_guard guard(Lock);
  const std::string& fileAge = AlarmRuleFileAgeColumn();
  const bool withFileAge = !fileAge.empty();
  RunChange("UPDATE HLAlarmRules SET JobId=:JobId,AgentOK=:AgentOK,Desc=:Desc,FileExists=:FileExists,"
            "MaxCPUUseage=:MaxCPUUseage,MinDiskSpace=:MinDiskSpace,MinFileSize=:MinFileSize,MaxFileSize=:MaxFileSize,"
            "MinFolderSize=:MinFolderSize,MaxFolderSize=:MaxFolderSize,MaxMemoryUseage=:MaxMemoryUseage,"
            "MaxUptime=:MaxUptime,PingResult=:PingResult,ProcessIsRunning=:ProcessIsRunning,"
            "ServiceIsRunning=:ServiceIsRunning,WebsiteResponded=:WebsiteResponded,"
            "ConsecutiveResults=:ConsecutiveResults" +
                std::string(withFileAge ? "," + fileAge + "=:MaxFileAge" : "") + " WHERE Id = " +
                std::to_string(rule.Id),
            [&](database::Query& query) { SetRuleParams(query, rule, withFileAge); });
}

}  // namespace harlune::model
