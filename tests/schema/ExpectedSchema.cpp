// The expected schema, written out column by column (names as the schema spells them; the
// database keeps them in upper case).

#include <sstream>

#include "console/model/AsciiCase.h"
#include "tests/schema/SchemaTestSupport.h"

namespace harlune::testing {
namespace {

// The database keeps names in upper case, while the tables below spell them in mixed case; every
// name compared goes through this function.
std::string Upper(std::string_view text) { return model::UpperAsciiLetters(text); }

// Each table: its name, then one "Column TYPE" per line.
const char* const kNewTables[] = {
    R"(HLAdminPCs
CanReadWrite CHAR(1)
Id INTEGER NOT NULL
IsMaster CHAR(1)
PCName VARCHAR(20))",
    R"(HLLogs
Id INTEGER NOT NULL
LogEntryType INTEGER
LogEntryDateTime TIMESTAMP
AgentId INTEGER
Description VARCHAR(250))",
    R"(HLJobs
Id INTEGER NOT NULL
Deleted CHAR(1)
Agent VARCHAR(20)
AgentId INTEGER NOT NULL
AgentIdForHB INTEGER
JobType INTEGER
Name VARCHAR(250)
Folder VARCHAR(250)
FileName VARCHAR(250)
Selected CHAR(1)
HighAlert CHAR(1)
HotfixNum VARCHAR(50)
IPAddress VARCHAR(50)
InLiveView CHAR(1)
Accelerated CHAR(1)
DiskDriveI INTEGER
PingAttempts INTEGER
LastResultSuccess CHAR(1)
LiveViewDesc VARCHAR(250)
LastRunTime TIMESTAMP
LastSuccessfulResult TIMESTAMP
NextRunTime TIMESTAMP
NotifyOnFailure CHAR(1)
RenotifyOnFailure CHAR(1)
RenotifyOnFailureEvery INTEGER
RenotifyOnFailureTime TIMESTAMP
HLService VARCHAR(250)
SuccessfulSound VARCHAR(250)
WebSite VARCHAR(250)
RunEveryXMinutes INTEGER
RunEveryXMinutesA INTEGER
RunEveryXSeconds INTEGER
PlaySoundNotification CHAR(1)
NotificationFrequencyType INTEGER
RunEveryDurationType INTEGER
RunEveryDurationTypeA INTEGER)",
    R"(HLJobsUsers
Id INTEGER NOT NULL
JobId INTEGER
UserId INTEGER)",
    R"(HLResults
Id INTEGER NOT NULL
AgentOK CHAR(1)
Deleted CHAR(1)
JobId INTEGER NOT NULL
LastRunTime TIMESTAMP
CPUUseage INTEGER
DaysUptime INTEGER
DiskSize INTEGER
DiskSpaceLeft INTEGER
HotfixIsInstalled INTEGER
JobResultType INTEGER
JobType INTEGER
MemoryUseage INTEGER
PingResultType INTEGER
PingAttempts INTEGER
ProcessIsRunning INTEGER
FileAge INTEGER
FileExists CHAR(1)
ServiceIsRunning INTEGER
WebsiteResponded CHAR(1)
FileSize INTEGER
FolderAge INTEGER
FolderSize INTEGER)",
    R"(HLAgents
Id INTEGER NOT NULL
Deleted CHAR(1)
AgentName VARCHAR(250)
KnownAs VARCHAR(100)
MACAddress VARCHAR(30)
CheckForJobsEvery INTEGER)",
    R"(HLAlarms
Id INTEGER NOT NULL
Deleted CHAR(1)
AlarmDateTime TIMESTAMP
JobId INTEGER
HasBeenRead CHAR(1)
Info VARCHAR(250))",
    R"(HLAlarmRules
Id INTEGER NOT NULL
AgentOK CHAR(1)
Deleted CHAR(1)
Desc VARCHAR(250)
JobId INTEGER
AssociatedJob INTEGER
FileExists CHAR(1)
HotfixIsInstalled INTEGER
WebsiteResponded CHAR(1)
MaxCPUUseage INTEGER
MinDiskSpace INTEGER
MaxFilaAge INTEGER
MinFileSize INTEGER
MaxFileSize INTEGER
MaxFolderAge INTEGER
MinFolderSize INTEGER
MaxFolderSize INTEGER
MaxMemoryUseage INTEGER
MaxUptime INTEGER
PingResult INTEGER
ProcessIsRunning INTEGER
ServiceIsRunning INTEGER
ConsecutiveResults INTEGER)",
    R"(HLFilters
Id INTEGER NOT NULL
FilterStr VARCHAR(255)
Selected CHAR(1))",
    R"(HLGeneral
Id INTEGER NOT NULL
DBaseVersion INTEGER
MasterAdmin VARCHAR(50)
ShutdownCode VARCHAR(10))",
    R"(HLNotifications
Id INTEGER NOT NULL
AssociatedJobType INTEGER
JobId INTEGER
UserId INTEGER
NotificationDTime TIMESTAMP
NotificationType INTEGER
SuccessfulResult CHAR(1))",
    R"(HLNotificationRules
Id INTEGER NOT NULL
AssociatedJobType INTEGER
JobId INTEGER
UserId INTEGER
NotificationType INTEGER
Selected CHAR(1))",
    R"(HLUsers
CanReadWrite CHAR(1)
Deleted CHAR(1)
Id INTEGER NOT NULL
IsMaster CHAR(1)
UserFullName VARCHAR(100)
UserName VARCHAR(100)
UserEncPassword VARCHAR(30)
UserPassword VARCHAR(30)
Selected CHAR(1)
SMTPEmail VARCHAR(100))",
    R"(HLLatestResults
Id INTEGER NOT NULL
JobId INTEGER NOT NULL
JobResultType INTEGER NOT NULL)",
};

// Every name here gets a generator, a primary key on ID and an insert trigger in the expected
// catalogue, so a table in kNewTables that is missing from this list would have none of them
// expected.
const char* const kTableNames[] = {"HLAdminPCs", "HLLogs",    "HLJobs",    "HLJobsUsers",     "HLResults",
                                   "HLAgents",   "HLAlarms",  "HLAlarmRules", "HLFilters",    "HLGeneral",
                                   "HLNotifications", "HLNotificationRules", "HLUsers", "HLLatestResults"};

// The nine index texts use the same "NAME ON TABLE(COLUMN)" form as Catalogue::Read uses for plain
// indexes and are upper-cased as a whole before comparison.
const char* const kNewIndexes[] = {
    "idxHLResultsJobId ON HLResults(JobId)",
    "idxLastRunTime ON HLResults(LastRunTime)",
    "idxHLAlarmsJobId ON HLAlarms(JobId)",
    "idxHLAlarmRulesJobId ON HLAlarmRules(JobId)",
    "idxHLNotificationsJobId ON HLNotifications(JobId)",
    "idxHLNotificationsUserId ON HLNotifications(UserId)",
    "idxHLNotificationsRulesJobId ON HLNotificationRules(JobId)",
    "idxHLNotificationsRulesUserId ON HLNotificationRules(UserId)",
    "idxHLJobsUsersJobId ON HLJobsUsers(JobId)",
};

}  // namespace

// Builds the expected catalogue from the text tables. For each table, the first line is its name,
// and each later line splits at its first space: only the column name is upper-cased and the type
// is kept as written. For example, "FilterStr VARCHAR(255)" becomes "FILTERSTR VARCHAR(255)".
// Column order follows the text, and Read gives columns in position order, so the text order must
// match creation order. A column line with no space would make substr throw std::out_of_range.
Catalogue ExpectedNewDatabase() {
  Catalogue expected;
  for (const char* text : kNewTables) {
    std::istringstream lines(text);
    std::string table;
    std::getline(lines, table);
    std::string column;
    while (std::getline(lines, column)) {
      const std::size_t space = column.find(' ');
      expected.tables[Upper(table)].push_back(Upper(column.substr(0, space)) + column.substr(space));
    }
  }
  for (const char* table : kTableNames) {
    const std::string name = Upper(table);
    expected.generators.insert("GEN_" + name + "_ID");
    expected.primaryKeys.insert(name + "(ID)");
    // For example, HLJOBS gives "HLJOBS_ID ON HLJOBS BEFORE INSERT POSITION 0 ACTIVE
    // GEN_ID(GEN_HLJOBS_ID,1)", the exact string that Read composes from the trigger's catalogue
    // row.
    expected.triggers.insert(name + "_ID ON " + name + " BEFORE INSERT POSITION 0 ACTIVE GEN_ID(GEN_" + name + "_ID,1)");
  }
  for (const char* index : kNewIndexes) {
    expected.indexes.insert(Upper(index));
  }
  return expected;
}

Catalogue ExpectedUpgradedDatabase() {
  // An upgraded database has the file-age column of step 0 besides the one of a new database,
  // and the index names that step 3 gives.
  Catalogue expected = ExpectedNewDatabase();
  // The upgraded table holds both MAXFILAAGE and MAXFILEAGE; the column is appended at the end
  // because the return sorts the columns anyway.
  expected.tables["HLALARMRULES"].push_back("MAXFILEAGE INTEGER");
  // The two index names of a new database are replaced by those spelled without the extra S.
  expected.indexes.erase("IDXHLNOTIFICATIONSRULESJOBID ON HLNOTIFICATIONRULES(JOBID)");
  expected.indexes.erase("IDXHLNOTIFICATIONSRULESUSERID ON HLNOTIFICATIONRULES(USERID)");
  expected.indexes.insert("IDXHLNOTIFICATIONRULESJOBID ON HLNOTIFICATIONRULES(JOBID)");
  expected.indexes.insert("IDXHLNOTIFICATIONRULESUSERID ON HLNOTIFICATIONRULES(USERID)");
  // Sorted because upgraded tables hold their columns in another order; callers compare it with
  // Read(...).WithSortedColumns().
  return expected.WithSortedColumns();
}

}  // namespace harlune::testing
