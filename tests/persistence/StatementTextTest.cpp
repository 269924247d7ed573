// Every statement that the records' field maps make, word for word as the database expects it, and
// every mapped column against the schema's column table: the same name and a type that holds the
// member's value.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "console/model/AsciiCase.h"
#include "console/model/DatabaseSchema.h"
#include "console/model/RecordFieldMaps.h"

namespace harlune::testing {
namespace {

using namespace model;

// One statement to check: a label for the failure message, the text a field map made, and the text
// the database is given.
struct StatementCase {
  const char* name;
  std::string made;
  const char* expected;
};

// Column order can differ between the statements of one map. The alarm rule insert starts with
// AgentOK,JobId while its update starts with JobId,AgentOK. The job statements give RunNow and
// Running no column. The job read and update carry LastRunTime and NextRunTime, but the job insert
// leaves both out. The agent statements carry neither AgentLogEnabled nor AgentVersion. The result
// insert writes Deleted, but the result read doesn't select it.
TEST(StatementTexts, EveryMadeStatementIsTheStoredText) {
  // Texts compare character for character, so keyword case (both "values" and "VALUES" occur),
  // column order and the absence of spaces after commas all count. Every read list but the console
  // PC's begins with Id. Inserts leave Id out and most add Deleted; the filter and notification
  // inserts are the exceptions. UpdateSql writes its argument into WHERE Id = n as a literal. With
  // the file-age argument empty no column is added, while "MaxFilaAge" or "MaxFileAge" appends
  // that column name and the parameter stays :MaxFileAge. The notification insert carries no
  // AssociatedJobType.
  const StatementCase cases[] = {
      {"general row read", GeneralFields().SelectSql(), "SELECT Id,DBaseVersion,MasterAdmin,ShutdownCode FROM HLGeneral"},
      {"general row update", GeneralFields().UpdateSql(1),
       "UPDATE HLGeneral SET DBaseVersion=:DBaseVersion,MasterAdmin=:MasterAdmin,ShutdownCode=:ShutdownCode WHERE Id = "
       "1"},
      {"console PC read", AdminPCFields().SelectSql(), "SELECT CanReadWrite,Id,IsMaster,PCName FROM HLAdminPCs"},
      {"console PC update", AdminPCFields().UpdateSql(12),
       "UPDATE HLAdminPCs SET CanReadWrite=:CanReadWrite,Id=:Id,IsMaster=:IsMaster,PCName=:PCName WHERE Id = 12"},
      {"agent read", AgentFields().SelectSql(), "SELECT Id,AgentName,KnownAs,MACAddress FROM HLAgents"},
      {"agent insert", AgentFields().InsertSql(),
       "insert into HLAgents (AgentName,Deleted,KnownAs,MACAddress) values (:AgentName,:Deleted,:KnownAs,:MACAddress)"},
      {"agent update", AgentFields().UpdateSql(3),
       "UPDATE HLAgents SET AgentName=:AgentName,KnownAs=:KnownAs,MACAddress=:MACAddress WHERE Id = 3"},
      {"alarm read", AlarmFields().SelectSql(), "SELECT Id,AlarmDateTime,JobId,HasBeenRead,Info FROM HLAlarms"},
      {"alarm insert", AlarmFields().InsertSql(),
       "insert into HLAlarms (JobId,AlarmDateTime,Deleted,HasBeenRead,Info) values "
       "(:JobId,:AlarmDateTime,:Deleted,:HasBeenRead,:Info)"},
      {"alarm rule read", AlarmRuleFields("").SelectSql(),
       "SELECT Id,AgentOK,Desc,FileExists,JobId,MaxCPUUseage,MinDiskSpace,MinFileSize,MaxFileSize,MinFolderSize,"
       "MaxFolderSize,MaxMemoryUseage,MaxUptime,PingResult,ProcessIsRunning,ServiceIsRunning,WebsiteResponded,"
       "ConsecutiveResults FROM HLAlarmRules"},
      {"alarm rule insert", AlarmRuleFields("").InsertSql(),
       "insert into HLAlarmRules (AgentOK,JobId,Deleted,Desc,FileExists,MaxCPUUseage,MinDiskSpace,MinFileSize,"
       "MaxFileSize,MinFolderSize,MaxFolderSize,MaxMemoryUseage,MaxUptime,PingResult,ProcessIsRunning,"
       "ServiceIsRunning,WebsiteResponded,ConsecutiveResults) values (:AgentOK,:JobId,:Deleted,:Desc,:FileExists,"
       ":MaxCPUUseage,:MinDiskSpace,:MinFileSize,:MaxFileSize,:MinFolderSize,:MaxFolderSize,:MaxMemoryUseage,"
       ":MaxUptime,:PingResult,:ProcessIsRunning,:ServiceIsRunning,:WebsiteResponded,:ConsecutiveResults)"},
      {"alarm rule update", AlarmRuleFields("").UpdateSql(5),
       "UPDATE HLAlarmRules SET JobId=:JobId,AgentOK=:AgentOK,Desc=:Desc,FileExists=:FileExists,"
       "MaxCPUUseage=:MaxCPUUseage,MinDiskSpace=:MinDiskSpace,MinFileSize=:MinFileSize,MaxFileSize=:MaxFileSize,"
       "MinFolderSize=:MinFolderSize,MaxFolderSize=:MaxFolderSize,MaxMemoryUseage=:MaxMemoryUseage,"
       "MaxUptime=:MaxUptime,PingResult=:PingResult,ProcessIsRunning=:ProcessIsRunning,"
       "ServiceIsRunning=:ServiceIsRunning,WebsiteResponded=:WebsiteResponded,ConsecutiveResults=:ConsecutiveResults "
       "WHERE Id = 5"},
      // A database made at the current version keeps the file-age limit in "MaxFilaAge", one upgraded
      // from the first version in "MaxFileAge"; the parameter is MaxFileAge in both.
      {"alarm rule read with file age", AlarmRuleFields("MaxFilaAge").SelectSql(),
       "SELECT Id,AgentOK,Desc,FileExists,JobId,MaxCPUUseage,MinDiskSpace,MinFileSize,MaxFileSize,MinFolderSize,"
       "MaxFolderSize,MaxMemoryUseage,MaxUptime,PingResult,ProcessIsRunning,ServiceIsRunning,WebsiteResponded,"
       "ConsecutiveResults,MaxFilaAge FROM HLAlarmRules"},
      {"alarm rule insert with file age", AlarmRuleFields("MaxFilaAge").InsertSql(),
       "insert into HLAlarmRules (AgentOK,JobId,Deleted,Desc,FileExists,MaxCPUUseage,MinDiskSpace,MinFileSize,"
       "MaxFileSize,MinFolderSize,MaxFolderSize,MaxMemoryUseage,MaxUptime,PingResult,ProcessIsRunning,"
       "ServiceIsRunning,WebsiteResponded,ConsecutiveResults,MaxFilaAge) values (:AgentOK,:JobId,:Deleted,:Desc,"
       ":FileExists,:MaxCPUUseage,:MinDiskSpace,:MinFileSize,:MaxFileSize,:MinFolderSize,:MaxFolderSize,"
       ":MaxMemoryUseage,:MaxUptime,:PingResult,:ProcessIsRunning,:ServiceIsRunning,:WebsiteResponded,"
       ":ConsecutiveResults,:MaxFileAge)"},
      {"alarm rule update with upgraded file age", AlarmRuleFields("MaxFileAge").UpdateSql(5),
       "UPDATE HLAlarmRules SET JobId=:JobId,AgentOK=:AgentOK,Desc=:Desc,FileExists=:FileExists,"
       "MaxCPUUseage=:MaxCPUUseage,MinDiskSpace=:MinDiskSpace,MinFileSize=:MinFileSize,MaxFileSize=:MaxFileSize,"
       "MinFolderSize=:MinFolderSize,MaxFolderSize=:MaxFolderSize,MaxMemoryUseage=:MaxMemoryUseage,"
       "MaxUptime=:MaxUptime,PingResult=:PingResult,ProcessIsRunning=:ProcessIsRunning,"
       "ServiceIsRunning=:ServiceIsRunning,WebsiteResponded=:WebsiteResponded,ConsecutiveResults=:ConsecutiveResults,"
       "MaxFileAge=:MaxFileAge WHERE Id = 5"},
      {"filter read", FilterFields().SelectSql(), "SELECT Id,FilterStr,Selected FROM HLFilters"},
      {"filter insert", FilterFields().InsertSql(),
       "insert into HLFilters (FilterStr,Selected) values (:FilterStr,:Selected)"},
      {"filter update", FilterFields().UpdateSql(9),
       "UPDATE HLFilters SET FilterStr=:FilterStr,Selected=:Selected WHERE Id = 9"},
      {"agent log row read", LogEntryFields().SelectSql(), "SELECT Id,AgentId FROM HLLogs"},
      {"job read", JobFields().SelectSql(),
       "SELECT Id,Accelerated,Agent,AgentId,AgentIdForHB,DiskDriveI,Filename,Folder,HighAlert,HotfixNum,InLiveView,"
       "IPAddress,JobType,LastResultSuccess,LastRunTime,LastSuccessfulResult,LiveViewDesc,Name,NextRunTime,"
       "NotifyOnFailure,PingAttempts,RenotifyOnFailure,RenotifyOnFailureEvery,RenotifyOnFailureTime,"
       "RunEveryDurationType,RunEveryXMinutes,RunEveryXSeconds,RunEveryXMinutesA,Selected,HLService,Website "
       "FROM HLJobs"},
      {"job insert", JobFields().InsertSql(),
       "insert into HLJobs (Accelerated,Agent,AgentId,AgentIdForHB,Deleted,DiskDriveI,Filename,Folder,HighAlert,"
       "HotfixNum,InLiveView,IPAddress,JobType,LastResultSuccess,LastSuccessfulResult,LiveViewDesc,Name,"
       "NotifyOnFailure,PingAttempts,RenotifyOnFailure,RenotifyOnFailureEvery,RenotifyOnFailureTime,"
       "RunEveryDurationType,RunEveryXMinutes,RunEveryXSeconds,RunEveryXMinutesA,Selected,HLService,Website) values "
       "(:Accelerated,:Agent,:AgentId,:AgentIdForHB,:Deleted,:DiskDriveI,:Filename,:Folder,:HighAlert,:HotfixNum,"
       ":InLiveView,:IPAddress,:JobType,:LastResultSuccess,:LastSuccessfulResult,:LiveViewDesc,:Name,"
       ":NotifyOnFailure,:PingAttempts,:RenotifyOnFailure,:RenotifyOnFailureEvery,:RenotifyOnFailureTime,"
       ":RunEveryDurationType,:RunEveryXMinutes,:RunEveryXSeconds,:RunEveryXMinutesA,:Selected,:HLService,:Website)"},
      {"job update", JobFields().UpdateSql(41),
       "UPDATE HLJobs SET Accelerated=:Accelerated,Agent=:Agent,AgentId=:AgentId,AgentIdForHB=:AgentIdForHB,"
       "DiskDriveI=:DiskDriveI,Filename=:Filename,Folder=:Folder,HighAlert=:HighAlert,HotfixNum=:HotfixNum,"
       "InLiveView=:InLiveView,IPAddress=:IPAddress,JobType=:JobType,LastResultSuccess=:LastResultSuccess,"
       "LastRunTime=:LastRunTime,LastSuccessfulResult=:LastSuccessfulResult,LiveViewDesc=:LiveViewDesc,Name=:Name,"
       "NextRunTime=:NextRunTime,NotifyOnFailure=:NotifyOnFailure,PingAttempts=:PingAttempts,"
       "RenotifyOnFailure=:RenotifyOnFailure,RenotifyOnFailureEvery=:RenotifyOnFailureEvery,"
       "RenotifyOnFailureTime=:RenotifyOnFailureTime,RunEveryDurationType=:RunEveryDurationType,"
       "RunEveryXMinutes=:RunEveryXMinutes,RunEveryXSeconds=:RunEveryXSeconds,RunEveryXMinutesA=:RunEveryXMinutesA,"
       "Selected=:Selected,HLService=:HLService,Website=:Website WHERE Id = 41"},
      {"result read", ResultFields().SelectSql(),
       "SELECT Id,AgentOK,CPUUseage,DaysUptime,DiskSize,DiskSpaceLeft,FileAge,FileExists,FileSize,FolderSize,"
       "HotfixIsInstalled,JobId,JobType,LastRunTime,MemoryUseage,JobResultType,PingAttempts,ProcessIsRunning,"
       "ServiceIsRunning,WebsiteResponded,PingResultType FROM HLResults"},
      {"result insert", ResultFields().InsertSql(),
       "insert into HLResults (AgentOK,Deleted,CPUUseage,DaysUptime,DiskSize,DiskSpaceLeft,FileAge,FileExists,"
       "FileSize,FolderSize,HotfixIsInstalled,JobId,JobResultType,JobType,LastRunTime,MemoryUseage,PingAttempts,"
       "ProcessIsRunning,ServiceIsRunning,WebsiteResponded,PingResultType) VALUES (:AgentOK,:Deleted,:CPUUseage,"
       ":DaysUptime,:DiskSize,:DiskSpaceLeft,:FileAge,:FileExists,:FileSize,:FolderSize,:HotfixIsInstalled,:JobId,"
       ":JobResultType,:JobType,:LastRunTime,:MemoryUseage,:PingAttempts,:ProcessIsRunning,:ServiceIsRunning,"
       ":WebsiteResponded,:PingResultType)"},
      {"notification read", NotificationFields().SelectSql(),
       "SELECT Id,AssociatedJobType,JobId,UserId,NotificationDTime,NotificationType,SuccessfulResult FROM "
       "HLNotifications"},
      {"notification insert", NotificationFields().InsertSql(),
       "insert into HLNotifications (JobId,UserId,NotificationDTime,NotificationType,SuccessfulResult) VALUES "
       "(:JobId,:UserId,:NotificationDTime,:NotificationType,:SuccessfulResult)"},
      {"user read", UserFields().SelectSql(),
       "SELECT Id,CanReadWrite,Deleted,UserFullName,UserName,UserPassword,Selected,SMTPEmail FROM HLUsers"},
      {"user insert", UserFields().InsertSql(),
       "insert into HLUsers (CanReadWrite,Deleted,UserFullName,UserName,UserPassword,Selected,SMTPEmail) values "
       "(:CanReadWrite,:Deleted,:UserFullName,:UserName,:UserPassword,:Selected,:SMTPEmail)"},
      {"user update", UserFields().UpdateSql(2),
       "UPDATE HLUsers SET CanReadWrite=:CanReadWrite,Deleted=:Deleted,UserFullName=:UserFullName,"
       "UserName=:UserName,UserPassword=:UserPassword,Selected=:Selected,SMTPEmail=:SMTPEmail WHERE Id = 2"},
  };
  // Every case runs even after one fails, and the label says which case it was.
  for (const StatementCase& c : cases) {
    EXPECT_EQ(c.made, c.expected) << c.name;
  }
}

// The alarm and result maps carry no column for an update and the log-row map carries none for an
// insert, so building those statements throws std::logic_error. The file-age argument
// "MaxFileAges" throws as soon as the map is built, before any statement is asked for.
TEST(StatementTexts, AStatementThatCarriesNoColumnIsRefused) {
  EXPECT_THROW(AlarmFields().UpdateSql(1), std::logic_error);
  EXPECT_THROW(ResultFields().UpdateSql(1), std::logic_error);
  EXPECT_THROW(LogEntryFields().InsertSql(), std::logic_error);
  EXPECT_THROW(AlarmRuleFields("MaxFileAges"), std::logic_error);
}

// Whether a column of the schema's type holds a value of that kind.
bool TypeHolds(const std::string& type, TFieldKind kind) {
  // The check works on the type's text. Any INTEGER-prefixed type holds an integer, any VARCHAR
  // length holds text, only TIMESTAMP holds a date-time, and both flag kinds need exactly CHAR(1).
  // For example, "VARCHAR(100)" passes for Text but "CHAR(100)" does not.
  switch (kind) {
    case TFieldKind::Integer: return type.starts_with("INTEGER");
    case TFieldKind::Text: return type.starts_with("VARCHAR(");
    case TFieldKind::DateTime: return type == "TIMESTAMP";
    case TFieldKind::Flag:
    case TFieldKind::YesNo: return type == "CHAR(1)";
  }
  // Reached only for a kind outside the listed enumerators.
  return false;
}

template <typename TRecord>
void ExpectInSchema(const TFieldMap<TRecord>& map) {
  // Finds the map's table by equal name. If the schema listed the name twice, the last match wins.
  const TTableDef* table = nullptr;
  for (const TTableDef& t : SchemaTables()) {
    if (t.Name == map.Table()) table = &t;
  }
  // ASSERT returns from this helper only. A missing table stops this map's checks while the test
  // goes on to the next map.
  ASSERT_NE(table, nullptr) << map.Table();
  for (const TField<TRecord>& field : map.Fields()) {
    const TColumnDef* column = nullptr;
    for (const TColumnDef& c : table->Columns) {
      // Both names pass through UpperAsciiLetters before comparing, so spellings that differ only
      // in what it changes still match. The last matching column wins.
      if (UpperAsciiLetters(c.Name) == UpperAsciiLetters(field.Column)) column = &c;
    }
    // A mapped column that the schema lacks fails here with the table and column named, and the
    // rest of this map's fields go unchecked.
    ASSERT_NE(column, nullptr) << map.Table() << " has no column " << field.Column;
    // The type comes from the field's Kind in the map, so a DateTime field mapped to a CHAR(1)
    // column fails even though the names match.
    EXPECT_TRUE(TypeHolds(column->Type, field.Kind))
        << map.Table() << "." << field.Column << " is " << column->Type;
  }
}

// Checks every map that the statement test uses, with the alarm rule map in its file-age form so
// that its extra column is checked too.
TEST(StatementTexts, EveryMappedColumnIsInTheSchemaWithATypeThatHoldsIt) {
  ExpectInSchema(GeneralFields());
  ExpectInSchema(AdminPCFields());
  ExpectInSchema(AgentFields());
  ExpectInSchema(AlarmFields());
  ExpectInSchema(AlarmRuleFields("MaxFilaAge"));  // the current schema's spelling
  ExpectInSchema(FilterFields());
  ExpectInSchema(LogEntryFields());
  ExpectInSchema(JobFields());
  ExpectInSchema(ResultFields());
  ExpectInSchema(NotificationFields());
  ExpectInSchema(UserFields());
}

}  // namespace
}  // namespace harlune::testing
