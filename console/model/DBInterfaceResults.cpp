// TDBInterface: the results (HLResults). Rows are only ever added, with Deleted "F"; there is no
// cache of them.

#include "console/model/DBInterface.h"
#include "console/model/RecordFieldMaps.h"
#include "console/model/SqlDateText.h"

namespace harlune::model {

// Results are read and inserted but never updated through this map. Deleted goes in as false, so
// ResultRangeOf's Deleted = 'F' condition finds new rows.
const TFieldMap<THLResult>& ResultFields() {
  static const TFieldMap<THLResult> fields("HLResults",
                                           {
                                               {"Id", &THLResult::Id, kRead},
                                               {"AgentOK", YesNo(&THLResult::AgentOK), kRead | kInsert},
                                               {"Deleted", TFixedFlag{false}, kInsert},
                                               {"CPUUseage", &THLResult::CPUUseage, kRead | kInsert},
                                               {"DaysUptime", &THLResult::DaysUptime, kRead | kInsert},
                                               {"DiskSize", &THLResult::DiskSize, kRead | kInsert},
                                               {"DiskSpaceLeft", &THLResult::DiskSpaceLeft, kRead | kInsert},
                                               {"FileAge", &THLResult::FileAge, kRead | kInsert},
                                               {"FileExists", YesNo(&THLResult::FileExists), kRead | kInsert},
                                               {"FileSize", &THLResult::FileSize, kRead | kInsert},
                                               {"FolderSize", &THLResult::FolderSize, kRead | kInsert},
                                               {"HotfixIsInstalled", &THLResult::HotfixIsInstalled, kRead | kInsert},
                                               {"JobId", &THLResult::JobId, kRead | kInsert},
                                               {"JobType", &THLResult::JobType, kRead | kInsert},
                                               {"LastRunTime", &THLResult::LastRunTime, kRead | kInsert},
                                               {"MemoryUseage", &THLResult::MemoryUseage, kRead | kInsert},
                                               {"JobResultType", &THLResult::JobResultType, kRead | kInsert},
                                               {"PingAttempts", &THLResult::PingAttempts, kRead | kInsert},
                                               {"ProcessIsRunning", &THLResult::ProcessIsRunning, kRead | kInsert},
                                               {"ServiceIsRunning", &THLResult::ServiceIsRunning, kRead | kInsert},
                                               {"WebsiteResponded", YesNo(&THLResult::WebsiteResponded),
                                                kRead | kInsert},
                                               {"PingResultType", &THLResult::PingResultType, kRead | kInsert},
                                           },
                                           TStatementForm().MoveInInsert("JobResultType", "JobId").SpellValues("VALUES"));
  return fields;
}

// A failure to open the connection is raised again for the caller. A failure of the statement
// itself is swallowed: the connection is closed and false is returned.
bool TDBInterface::RunInsertOrDrop(std::string_view sql, const TParamSetter& setParams) {
  const std::lock_guard guard(Lock);
  try {
    Connection.Open();
  } catch (const std::exception& error) {
    ReRaise(error);
  }
  try {
    RunChange(sql, setParams);
    return true;
  } catch (const std::exception&) {
    // The row is lost; the caller reports that. The next statement opens the connection again.
    Connection.Close();
    return false;
  }
}

// False means the result row was not stored.
bool TDBInterface::AddResult(const THLResult& result) {
  return RunInsertOrDrop(ResultFields().InsertSql(),
                         [&](database::Query& query) { ResultFields().SetInsertParams(query, result); });
}

namespace {

// The condition and order of a job's results over its last `days` calendar days.
std::string ResultRangeOf(int32_t jobId, TDateTime now, int32_t days) {
  // The first day counts as day one, so days = 3 with now on the 10th gives the 8th, and the rows
  // of the 8th, 9th and 10th match. Both 0 and 1 mean today only. SqlDateText gives the date
  // alone, so the range starts at that day's first instant.
  const TDateTime firstDay = days != 0 ? now - days + 1 : now;
  return " WHERE JobId = " + std::to_string(jobId) + " AND Deleted = 'F' AND LastRunTime>='" + SqlDateText(firstDay) +
         "' ORDER BY LastRunTime ASCENDING";
}

}  // namespace

// Fills list in ascending LastRunTime order over the same range as ReadResults.
void TDBInterface::LoadResults(int32_t jobId, int32_t days, THLResultList& list) {
  LoadList(ResultFields().SelectSql() + ResultRangeOf(jobId, Clock(), days), ResultFields(), list);
}

void TDBInterface::ReadResults(int32_t jobId, int32_t days, const std::vector<TMemberOf<THLResult>>& members,
                               const std::function<void(const THLResult&)>& readResult) {
  const std::lock_guard guard(Lock);
  // Only the members asked for are selected and read from each row.
  const TFieldSelection<THLResult> selection = ResultFields().Selecting(members);
  RunRead(selection.SelectSql() + ResultRangeOf(jobId, Clock(), days), {}, [&](const database::Query& query) {
    // A fresh record per row, so members not selected keep the default values of THLResult rather
    // than values from an earlier row.
    THLResult result;
    selection.Read(query, result);
    readResult(result);
  });
}

}  // namespace harlune::model
