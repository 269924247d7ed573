#pragma once
// The console's only access to its Firebird database: one connection, one transaction, one
// recursive lock and the cached lists of the console's records. Every operation takes the lock
// for its whole run, makes a statement of its own, runs it, commits at once and frees it, so each
// change is durable when its operation returns. Failures reach the caller as plain errors that
// carry the database layer's message.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "console/model/FieldMap.h"
#include "console/model/HLAdminCB.h"
#include "console/model/HLAdminPCList.h"
#include "console/model/HLAgentList.h"
#include "console/model/HLAlarmList.h"
#include "console/model/HLAlarmRuleList.h"
#include "console/model/HLFilterList.h"
#include "console/model/HLJobList.h"
#include "console/model/HLUserList.h"
// Records of the per-table operations below.
#include "console/model/HLGenSettings.h"
#include "console/model/HLLogEntryList.h"
#include "console/model/HLNotificationList.h"
#include "console/model/HLResultList.h"
#include "platform/database/Connection.h"
#include "platform/database/Query.h"
#include "platform/database/Transaction.h"

namespace harlune::model {

enum class TAppKind { Console, Agent };

class TDBInterface {
 public:
  // Sets a statement's parameters, and reads the current row of a reading statement.
  using TParamSetter = std::function<void(database::Query&)>;
  using TRowReader = std::function<void(const database::Query&)>;

  // programFileName is the running program's file name without its folder, given by the program
  // that creates the interface. Under the console kind the settings file is read at once.
  // Raises "Unable to detemine Application type - [TDBInterface.Create]" for any other program.
  explicit TDBInterface(std::string_view programFileName);
  ~TDBInterface();
  TDBInterface(const TDBInterface&) = delete;
  TDBInterface& operator=(const TDBInterface&) = delete;

  // The kind of a program file name: "HarluneAdmin" or "HarluneAgent", with or without ".exe",
  // in any letter case.
  static TAppKind DetermineAppKind(std::string_view programFileName);

  // Opens the connection with the values of the settings file; does nothing when it is open.
  void Connect();
  bool Connected() const;
  // Closes the connection (rolling back what is not committed); the next statement reopens it.
  void CloseConnection();

  static std::string BoolToTF(bool flag);
  static bool TFToBool(std::string_view text);
  // A yes/no answer (0 yes, 1 no, 2 missing) in a one-character column: "T" for 0, else "F";
  // read back as 0 for "T" and 1 for anything else.
  static std::string YesNoToTF(int32_t answer);
  static int32_t TFToYesNo(std::string_view text);

  // Raises a plain error carrying the message text of the given one.
  [[noreturn]] static void ReRaise(const std::exception& error);

  void SetJobSelected(int32_t jobId, bool selected);
  void SetUserSelected(int32_t userId, bool selected);

  // createNew: makes "HARLUNE.FDB" in the configured folder with the current schema, on a
  // connection of its own. Otherwise brings the database of the interface's connection (opened
  // first when needed) to the current schema version, one step per version; a version this
  // console does not know is refused.
  void CreateOrUpgradeDatabase(bool createNew);
  // The stored schema version; -1 when the database has no general row.
  int32_t GetDBaseVersion();
  void SetDBaseVersion(int32_t version);

  // The statement pattern of every operation: under the lock, a new statement on the interface's
  // connection and transaction with the given text (values only as parameters), run or read row
  // by row, committed at once and freed; any failure is raised again through ReRaise.
  void RunChange(std::string_view sql, const TParamSetter& setParams = {});
  void RunRead(std::string_view sql, const TParamSetter& setParams, const TRowReader& readRow);
  // Reads one record per row into a new list, which then takes the place of list.
  template <typename TRecord>
  void LoadList(std::string_view sql, const TFieldMap<TRecord>& fields, THLList<TRecord>& list) {
    const std::lock_guard guard(Lock);
    THLList<TRecord> read;
    RunRead(sql, {}, fields.AppendingTo(read));
    list = std::move(read);
  }

  // ---- Per-table operations (DBInterfaceGeneral.cpp, DBInterfaceAgents.cpp, DBInterfaceAlarms.cpp,
  // DBInterfaceFilters.cpp, DBInterfaceJobs.cpp, DBInterfaceResults.cpp, DBInterfaceUsers.cpp) ----
  // A load puts the rows read in place of its cache (or the caller's list) only once it has read
  // them all: a load that fails leaves the list as it was, with the marks of its records. A read
  // of one row by Id leaves the record as it was when there is no such row.

  // The clock that stamps alarms and places the two time windows (log rows, results).
  std::function<TDateTime()> Clock = Now;

  // The general row (Id 1) and the console PCs.
  void LoadGeneralSettings(THLGenSettings& general);
  void SaveGeneralSettings(const THLGenSettings& general);
  // Stores computerName as the master only while the stored name is empty (one conditional
  // update, so of two consoles starting at once only one wins), then reads the general row back
  // into general. True when this console is the master: the stored name equals computerName
  // exactly. Raises for an empty computerName.
  bool ClaimMasterAdmin(const std::string& computerName, THLGenSettings& general);
  void LoadAdminPCs();
  void GetAdminPC(int32_t id, THLAdminPC& pc);
  void UpdateAdminPC(const THLAdminPC& pc);

  // Agents: never deleted; names compared in upper case (letters a to z only).
  void AddAgent(const THLAgent& agent);
  void LoadAgents();
  void GetAgent(int32_t id, THLAgent& agent);
  void UpdateAgent(const THLAgent& agent);
  // Both reload the cache once on a miss.
  bool AgentExists(std::string_view name);
  std::string GetAgentName(int32_t id);  // "Unknown" when no agent has the Id

  // Alarms and alarm rules, deleted softly.
  // Stamped with Clock() and HasBeenRead "F"; returns the row as stored, with the Id it was given
  // (the newest alarm row of its job).
  THLAlarm AddAlarm(const THLAlarm& alarm);
  bool AlarmExistsForJob(int32_t jobId);
  void DeleteAlarm(int32_t id);
  void LoadAlarms();  // newest first
  void AddAlarmRule(const THLAlarmRule& rule);
  bool AlarmRuleExistsForJob(int32_t jobId);
  static void CopyAlarmRule(const THLAlarmRule& source, THLAlarmRule& target);
  void DeleteAlarmRule(int32_t id);
  void LoadAlarmRules();
  void GetAlarmRule(int32_t id, THLAlarmRule& rule);  // a deleted rule is read too
  void GetAlarmRuleForJob(int32_t jobId, THLAlarmRule& rule);  // the first cached rule decides
  void UpdateAlarmRule(const THLAlarmRule& rule);

  // Filters (removed for good) and agent log rows.
  void AddFilter(const THLFilter& filter);
  static void CopyFilter(const THLFilter& source, THLFilter& target);
  void DeleteFilter(int32_t id);
  void LoadFilters();
  void GetFilterFromList(int32_t id, THLFilter& filter);
  void GetFilter(int32_t id, THLFilter& filter);
  void UpdateFilter(const THLFilter& filter);
  // The rows stamped within the last minutes, to the second, bounds included.
  void LoadLogEntries(int32_t minutes, THLLogEntryList& list);

  // Jobs and the job cache. RunNow and Running live only in the cached jobs.
  void LoadJobs();
  void GetJob(int32_t id, THLJob& job);  // a deleted job is read too
  void AddJob(const THLJob& job);
  // Copies the stored fields and RunNow into the cached job of the same Id (never Running), then
  // writes the row.
  void UpdateJob(const THLJob& job);
  // Flags every alarm rule and alarm of the job and the job itself deleted, and drops them from
  // the caches.
  void DeleteJob(int32_t id);
  static void CopyJob(const THLJob& source, THLJob& target);  // every stored field, no marks
  void GetJobFromList(int32_t id, THLJob& job);
  int32_t GetJobIdByName(std::string_view name);  // exact; -1 when none
  bool JobNameExists(std::string_view name);      // letters a to z without regard to case
  int32_t GetHeartbeatJobId(int32_t agentId);     // -1 when none
  std::string GetJobName(int32_t id);             // empty when none
  int32_t GetJobType(int32_t id);                 // 0 when none
  void ToggleJobSelected(int32_t id);
  // Marks the cached job as awaiting its answer (1) or not (0), under the lock, since the
  // notification thread copies cached jobs while the main thread sends them.
  void SetJobRunning(int32_t id, bool running);

  // Results. AddResult never raises for a failed insert: it closes the connection (the next
  // statement opens it again) and returns false; a failure to open the connection is raised.
  bool AddResult(const THLResult& result);
  // The job's results from 00:00 of the first of the last `days` calendar days, oldest first.
  void LoadResults(int32_t jobId, int32_t days, THLResultList& list);
  // The same rows handed to readResult one by one, so a caller keeps only what it needs of them;
  // only the members given are read, the others keep a new result's values.
  void ReadResults(int32_t jobId, int32_t days, const std::vector<TMemberOf<THLResult>>& members,
                   const std::function<void(const THLResult&)>& readResult);

  // Notifications and users. AddNotification fails like AddResult.
  bool AddNotification(const THLNotification& notification);
  void LoadNotifications(THLNotificationList& list);
  void DeleteNotification(int32_t id);
  void LoadUsers();
  void GetUser(int32_t id, THLUser& user);  // a deleted user is read too
  // Every user of exactly that name (case included) that is not deleted, oldest first: a database
  // may hold several. A name longer than the column matches none.
  void GetUsersByName(std::string_view name, THLUserList& users);
  void AddUser(const THLUser& user);
  void UpdateUser(const THLUser& user);
  void DeleteUser(int32_t id);
  void ToggleUserSelected(int32_t id);

 private:
  // Runs one insert of AddResult or AddNotification; on failure closes the connection.
  bool RunInsertOrDrop(std::string_view sql, const TParamSetter& setParams);
  // The column that keeps an alarm rule's file-age limit: "MaxFilaAge" in a database created at
  // the current version, "MaxFileAge" in one upgraded from version 0, empty when it has neither.
  const std::string& AlarmRuleFileAgeColumn();
  std::string FileAgeColumn;  // kept once found

 public:
  // ---- End of the per-table operations ----

  const TAppKind AppKind;
  // Held by every operation from start to end; recursive, so operations may call one another.
  std::recursive_mutex Lock;

  // The caches, each holding the result of its last load. The main thread walks them directly.
  THLAgentList AgentList;
  THLAdminPCList AdminPCList;
  THLAlarmList AlarmList;
  THLAlarmRuleList AlarmRuleList;
  THLFilterList FilterList;
  THLJobList JobList;
  THLUserList UserList;

 private:
  database::ConnectionParams ParamsFromSettings() const;
  void CreateDatabase();
  void UpgradeDatabase();
  bool GeneralRowExists();

  std::unique_ptr<THLAdminCB> Settings;  // the console kind only
  database::Connection Connection;
  database::Transaction Transaction;
};

}  // namespace harlune::model
