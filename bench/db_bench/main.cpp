// Figures of the console's database work on the embedded engine with forced writes on:
//   - AddResult's sustained rate and latency, beside the raw client's insert-and-commit rate;
//   - LoadResults of 30 days of one job at a 30-second interval among 1,000,000 results, and the
//     plan of its statement;
//   - LoadJobs of 10,000 jobs.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/db_bench/RawClient.h"
#include "console/model/DBInterface.h"
#include "console/model/DateTime.h"
#include "console/model/SqlDateText.h"

namespace {

using harlune::model::TDBInterface;
using harlune::bench::Clock;
using harlune::bench::Ms;
using harlune::bench::Percentile;
using harlune::bench::PrepareEmbeddedConsole;
using harlune::bench::ScratchFolder;

constexpr int kInserts = 2000;
constexpr int kTotalResults = 1'000'000;
constexpr int kJobResults = 30 * 24 * 60 * 2;  // 30 days at 30 seconds
constexpr int kOtherJobs = 50;
constexpr int kJobs = 10'000;

template <typename TInsert>
void Rate(const char* label, TInsert insert) {
  std::vector<double> latencies;
  latencies.reserve(kInserts);
  const auto start = Clock::now();
  for (int i = 0; i < kInserts; ++i) {
    const auto before = Clock::now();
    insert(i);
    latencies.push_back(Ms(Clock::now() - before));
  }
  const double seconds = Ms(Clock::now() - start) / 1000.0;
  std::printf("%-44s %8.0f rows/s   p50 %6.2f ms   p99 %6.2f ms   max %7.2f ms   (%d rows)\n", label,
              kInserts / seconds, Percentile(latencies, 0.5), Percentile(latencies, 0.99),
              *std::max_element(latencies.begin(), latencies.end()), kInserts);
}

int Run() {
  const ScratchFolder folder("harlune-db-bench");
  const std::string path = PrepareEmbeddedConsole(folder);

  TDBInterface dbi("HarluneAdmin");
  dbi.CreateOrUpgradeDatabase(true);  // forced writes, the engine's default
  dbi.Connect();
  harlune::bench::RawClient raw(path);
  std::printf("Embedded Firebird, forced writes on, database %s\n\n", path.c_str());

  harlune::model::THLResult result;
  result.JobId = 999'999;
  result.AgentOK = 0;
  result.DiskSpaceLeft = 1234;
  Rate("AddResult (one statement + commit each)", [&](int) {
    result.LastRunTime = harlune::model::Now();
    if (!dbi.AddResult(result)) throw std::runtime_error("AddResult lost a row");
  });
  Rate("raw client insert + commit (same columns)", [&](int) {
    raw.Start();
    raw.Exec(
        "insert into HLResults (AgentOK,Deleted,CPUUseage,DaysUptime,DiskSize,DiskSpaceLeft,FileAge,FileExists,"
        "FileSize,FolderSize,HotfixIsInstalled,JobId,JobResultType,JobType,LastRunTime,MemoryUseage,PingAttempts,"
        "ProcessIsRunning,ServiceIsRunning,WebsiteResponded,PingResultType) VALUES ('T','F',-1,-1,-1,1234,-1,'F',"
        "-1,-1,2,999998,0,6,CURRENT_TIMESTAMP,-1,-1,2,2,'F',2)");
    raw.Commit();
  });

  // 1,000,000 results in one transaction: job 1 every 30 seconds back from now for 30 days, the
  // rest spread over the same time among other jobs.
  const auto loadStart = Clock::now();
  raw.Start();
  raw.Exec("EXECUTE BLOCK AS DECLARE i INTEGER = 0; DECLARE t TIMESTAMP; BEGIN t = CURRENT_TIMESTAMP; "
           "WHILE (i < " + std::to_string(kTotalResults) + ") DO BEGIN "
           "IF (i < " + std::to_string(kJobResults) + ") THEN "
           "INSERT INTO HLResults (JobId,Deleted,LastRunTime,AgentOK,DiskSpaceLeft,JobType) "
           "VALUES (1,'F',DATEADD(-30 * :i SECOND TO :t),'T',:i,6); ELSE "
           "INSERT INTO HLResults (JobId,Deleted,LastRunTime,AgentOK,DiskSpaceLeft,JobType) "
           "VALUES (2 + MOD(:i, " + std::to_string(kOtherJobs) + "),'F',DATEADD(-MOD(:i, 2592000) SECOND TO :t),"
           "'T',:i,6); i = i + 1; END END");
  raw.Commit();
  std::printf("\nbulk load of %d results in one transaction: %.1f s\n", kTotalResults, Ms(Clock::now() - loadStart) / 1000);

  const std::string statement =
      "SELECT Id,AgentOK,CPUUseage,DaysUptime,DiskSize,DiskSpaceLeft,FileAge,FileExists,FileSize,FolderSize,"
      "HotfixIsInstalled,JobId,JobType,LastRunTime,MemoryUseage,JobResultType,PingAttempts,ProcessIsRunning,"
      "ServiceIsRunning,WebsiteResponded,PingResultType FROM HLResults WHERE JobId = 1 AND Deleted = 'F' AND "
      "LastRunTime>='" + harlune::model::SqlDateText(harlune::model::Now() - 29) + "' ORDER BY LastRunTime ASCENDING";
  std::printf("plan of LoadResults' statement: %s\n", raw.Plan(statement).c_str());
  for (int run = 1; run <= 3; ++run) {
    harlune::model::THLResultList list;
    const auto start = Clock::now();
    dbi.LoadResults(1, 30, list);
    std::printf("LoadResults(job 1, 30 days) run %d: %8.1f ms, %d rows\n", run, Ms(Clock::now() - start), list.Count());
  }

  raw.Start();
  raw.Exec("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < " + std::to_string(kJobs) +
           ") DO BEGIN INSERT INTO HLJobs (Deleted,AgentId,Agent,JobType,Name,Selected,HighAlert,RunEveryXMinutes,"
           "LastRunTime,NextRunTime,Folder,Website) VALUES ('F',1,'PC-1',6,'Job ' || LPAD(:i, 6, '0'),'T','T',5,"
           "CURRENT_TIMESTAMP,CURRENT_TIMESTAMP,'/srv/share/folder','http://127.0.0.1/'); i = i + 1; END END");
  raw.Commit();
  std::printf("\n");
  for (int run = 1; run <= 3; ++run) {
    const auto start = Clock::now();
    dbi.LoadJobs();
    std::printf("LoadJobs(%d jobs) run %d: %8.1f ms, %d cached\n", kJobs, run, Ms(Clock::now() - start),
                dbi.JobList.Count());
  }
  return 0;
}

}  // namespace

int main() { return harlune::bench::RunReportingFailure("db_bench", Run); }
