#pragma once
// A database as the oldest console left it (schema version 0), holding many results, for the
// upgrade's figures and pictures.

#include <string>

#include "bench/db_bench/RawClient.h"
#include "tests/fixtures/Version0Database.h"

namespace harlune::bench {

// A version-0 database file at path, forced writes on, with `results` results of 50 jobs over
// 30 days, filled in one transaction.
inline void MakeVersion0Database(const std::string& path, int results) {
  testing::CreateVersion0Database({"", path, "SYSDBA", "masterkey"}, database::Connection::Writes::Forced);
  RawClient raw(path);
  raw.Start();
  raw.Exec("EXECUTE BLOCK AS DECLARE i INTEGER = 0; DECLARE t TIMESTAMP; BEGIN t = CURRENT_TIMESTAMP; "
           "WHILE (i < " + std::to_string(results) + ") DO BEGIN "
           "INSERT INTO HLResults (JobId,Deleted,LastRunTime,CPUUseage,DaysUptime,DiskSize,DiskSpaceLeft,JobResultType,"
           "JobType,MemoryUseage,PingResultType,PingAttempts,FileSize,FolderSize) VALUES (1 + MOD(:i, 50),'F',"
           "DATEADD(-MOD(:i, 2592000) SECOND TO :t),-1,-1,-1,:i,0,6,-1,2,-1,-1,-1); i = i + 1; END END");
  raw.Commit();
}

}  // namespace harlune::bench
