// TDBInterface: the results (HLResults). Rows are only ever added, with Deleted "F"; there is no
// cache of them.

#include <memory>

#include "console/model/DBInterface.h"
#include "console/model/DBInterfaceRows.h"
#include "console/model/SqlDateText.h"

namespace harlune::model {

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

bool TDBInterface::AddResult(const THLResult& result) {
  return RunInsertOrDrop(
      "insert into HLResults (AgentOK,Deleted,CPUUseage,DaysUptime,DiskSize,DiskSpaceLeft,FileAge,FileExists,FileSize,"
      "FolderSize,HotfixIsInstalled,JobId,JobResultType,JobType,LastRunTime,MemoryUseage,PingAttempts,"
      "ProcessIsRunning,ServiceIsRunning,WebsiteResponded,PingResultType) VALUES (:AgentOK,:Deleted,:CPUUseage,"
      ":DaysUptime,:DiskSize,:DiskSpaceLeft,:FileAge,:FileExists,:FileSize,:FolderSize,:HotfixIsInstalled,:JobId,"
      ":JobResultType,:JobType,:LastRunTime,:MemoryUseage,:PingAttempts,:ProcessIsRunning,:ServiceIsRunning,"
      ":WebsiteResponded,:PingResultType)",
      [&](database::Query& query) {
        query.SetText("AgentOK", YesNoToTF(result.AgentOK));
        query.SetText("Deleted", BoolToTF(false));
        query.SetInteger("CPUUseage", result.CPUUseage);
        query.SetInteger("DaysUptime", result.DaysUptime);
        query.SetInteger("DiskSize", result.DiskSize);
        query.SetInteger("DiskSpaceLeft", result.DiskSpaceLeft);
        query.SetInteger("FileAge", result.FileAge);
        query.SetText("FileExists", YesNoToTF(result.FileExists));
        query.SetInteger("FileSize", result.FileSize);
        query.SetInteger("FolderSize", result.FolderSize);
        query.SetInteger("HotfixIsInstalled", result.HotfixIsInstalled);
        query.SetInteger("JobId", result.JobId);
        query.SetInteger("JobResultType", result.JobResultType);
        query.SetInteger("JobType", result.JobType);
        query.SetDateTime("LastRunTime", result.LastRunTime);
        query.SetInteger("MemoryUseage", result.MemoryUseage);
        query.SetInteger("PingAttempts", result.PingAttempts);
        query.SetInteger("ProcessIsRunning", result.ProcessIsRunning);
        query.SetInteger("ServiceIsRunning", result.ServiceIsRunning);
        query.SetText("WebsiteResponded", YesNoToTF(result.WebsiteResponded));
        query.SetInteger("PingResultType", result.PingResultType);
      });
}

void TDBInterface::LoadResults(int32_t jobId, int32_t days, THLResultList& list) {
  const std::lock_guard guard(Lock);
  list.Clear();
  ReadResults(jobId, days, [&](const THLResult& result) { list.Add(std::make_unique<THLResult>(result)); });
}

void TDBInterface::ReadResults(int32_t jobId, int32_t days, const std::function<void(const THLResult&)>& readResult) {
  const std::lock_guard guard(Lock);
  const TDateTime now = Clock();
  const TDateTime firstDay = days != 0 ? now - days + 1 : now;
  RunRead(
      "SELECT Id,AgentOK,CPUUseage,DaysUptime,DiskSize,DiskSpaceLeft,FileAge,FileExists,FileSize,FolderSize,"
      "HotfixIsInstalled,JobId,JobType,LastRunTime,MemoryUseage,JobResultType,PingAttempts,ProcessIsRunning,"
      "ServiceIsRunning,WebsiteResponded,PingResultType FROM HLResults WHERE JobId = " +
          std::to_string(jobId) + " AND Deleted = 'F' AND LastRunTime>='" + SqlDateText(firstDay) +
          "' ORDER BY LastRunTime ASCENDING",
      {}, [&](const database::Query& query) {
        THLResult result;
        TFieldCursor row(query);
        result.Id = row.Int();
        result.AgentOK = row.YesNo();
        result.CPUUseage = row.Int();
        result.DaysUptime = row.Int();
        result.DiskSize = row.Int();
        result.DiskSpaceLeft = row.Int();
        result.FileAge = row.Int();
        result.FileExists = row.YesNo();
        result.FileSize = row.Int();
        result.FolderSize = row.Int();
        result.HotfixIsInstalled = row.Int();
        result.JobId = row.Int();
        result.JobType = row.Int();
        result.LastRunTime = row.DateTime();
        result.MemoryUseage = row.Int();
        result.JobResultType = row.Int();
        result.PingAttempts = row.Int();
        result.ProcessIsRunning = row.Int();
        result.ServiceIsRunning = row.Int();
        result.WebsiteResponded = row.YesNo();
        result.PingResultType = row.Int();
        readResult(result);
      });
}

}  // namespace harlune::model
