// Figures of the console's database work on the embedded engine with forced writes on, each beside
// its floor, the raw Firebird client, in alternating rounds of the same run:
//   - AddResult (one statement built and committed per row) beside the raw client's insert of
//     the same columns, parsed afresh and committed per row;
//   - LoadResults of 30 days of one job at a 30-second interval among 1,000,000 results, beside
//     the raw fetch of the same statement's rows, and the plan of that statement;
//   - LoadJobs of 10,000 jobs beside the raw fetch of the same rows;
//   - the upgrade of a version-0 database holding 100,000 and 1,000,000 results, beside a bare
//     read of every result row in a separate process.
// With --upgrade [ROUNDS [RESULTS ...]] only the upgrade figures are measured (5 rounds of 100,000
// and of 1,000,000 results unless given).

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/common/OperationBatch.h"
#include "bench/common/RoundTable.h"
#include "bench/db_bench/FloorStatements.h"
#include "bench/db_bench/PinnedEmbeddedConsole.h"
#include "bench/db_bench/RawClient.h"
#include "bench/db_bench/UpgradeBench.h"
#include "console/model/DBInterface.h"
#include "console/model/DateTime.h"
#include "console/model/SqlDateText.h"

namespace {

using harlune::bench::Clock;
using harlune::bench::Ms;
using harlune::bench::OperationBatch;
using harlune::bench::TRoundTable;
using harlune::model::TDBInterface;

constexpr int kInsertRounds = 20;
constexpr int kInsertsPerBatch = 100;
constexpr int kLoadRounds = 5;
constexpr int kTotalResults = 1'000'000;
constexpr int kJobResults = 30 * 24 * 60 * 2;  // 30 days at 30 seconds
constexpr int kOtherJobs = 50;
constexpr int kJobs = 10'000;

// One timed load; the row count it saw goes to `rows`.
template <typename TLoad>
std::vector<double> LoadBatch(TLoad load, std::size_t& rows) {
  const auto start = Clock::now();
  rows = load();
  return {Ms(Clock::now() - start)};
}

void Inserts(TDBInterface& dbi, harlune::bench::RawClient& raw) {
  harlune::model::THLResult result;
  result.JobId = 999'999;
  result.AgentOK = 0;
  result.DiskSpaceLeft = 1234;
  TRoundTable table("AddResult beside the raw client's insert + commit of the same columns, " +
                        std::to_string(kInsertsPerBatch) + " rows a batch",
                    harlune::bench::RateFigures("rows"));
  table.Run(
      kInsertRounds,
      [&] { return OperationBatch(kInsertsPerBatch, [&] { raw.ExecCommitted(harlune::bench::RawResultInsert()); }); },
      [&] {
        return OperationBatch(kInsertsPerBatch, [&] {
          result.LastRunTime = harlune::model::Now();
          if (!dbi.AddResult(result)) throw std::runtime_error("AddResult lost a row");
        });
      });
  table.Print();
}

// 1,000,000 results in one transaction: job 1 every 30 seconds back from now for 30 days, the
// rest spread over the same time among other jobs; then 10,000 jobs.
void Fill(harlune::bench::RawClient& raw) {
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
  std::printf("\nbulk load of %d results in one transaction: %.1f s\n", kTotalResults,
              Ms(Clock::now() - loadStart) / 1000);
  raw.Start();
  raw.Exec("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < " + std::to_string(kJobs) +
           ") DO BEGIN INSERT INTO HLJobs (Deleted,AgentId,Agent,JobType,Name,Selected,HighAlert,RunEveryXMinutes,"
           "LastRunTime,NextRunTime,Folder,Website) VALUES ('F',1,'PC-1',6,'Job ' || LPAD(:i, 6, '0'),'T','T',5,"
           "CURRENT_TIMESTAMP,CURRENT_TIMESTAMP,'/srv/share/folder','http://127.0.0.1/'); i = i + 1; END END");
  raw.Commit();
}

void Loads(TDBInterface& dbi, harlune::bench::RawClient& raw) {
  const std::string statement =
      "SELECT Id,AgentOK,CPUUseage,DaysUptime,DiskSize,DiskSpaceLeft,FileAge,FileExists,FileSize,FolderSize,"
      "HotfixIsInstalled,JobId,JobType,LastRunTime,MemoryUseage,JobResultType,PingAttempts,ProcessIsRunning,"
      "ServiceIsRunning,WebsiteResponded,PingResultType FROM HLResults WHERE JobId = 1 AND Deleted = 'F' AND "
      "LastRunTime>='" + harlune::model::SqlDateText(harlune::model::Now() - 29) + "' ORDER BY LastRunTime ASCENDING";
  std::printf("plan of LoadResults' statement: %s\n\n", raw.Plan(statement).c_str());

  std::size_t floorRows = 0;
  std::size_t projectRows = 0;
  TRoundTable results("LoadResults(job 1, 30 days) beside the raw fetch of its statement's rows", {{"load", "ms"}});
  results.Run(
      kLoadRounds, [&] { return LoadBatch([&] { return raw.FetchAll(statement); }, floorRows); },
      [&] {
        return LoadBatch(
            [&] {
              harlune::model::THLResultList list;
              dbi.LoadResults(1, 30, list);
              return static_cast<std::size_t>(list.Count());
            },
            projectRows);
      });
  results.Print();
  std::printf("  rows: %zu loaded, %zu fetched raw\n\n", projectRows, floorRows);

  TRoundTable jobs("LoadJobs(" + std::to_string(kJobs) + " jobs) beside the raw fetch of the same rows, every column",
                   {{"load", "ms"}});
  jobs.Run(
      kLoadRounds,
      [&] {
        return LoadBatch([&] { return raw.FetchAll("SELECT * FROM HLJobs WHERE Deleted = 'F' ORDER BY Name ASCENDING"); },
                         floorRows);
      },
      [&] {
        return LoadBatch(
            [&] {
              dbi.LoadJobs();
              return static_cast<std::size_t>(dbi.JobList.Count());
            },
            projectRows);
      });
  jobs.Print();
  std::printf("  rows: %zu cached, %zu fetched raw\n", projectRows, floorRows);
}

constexpr int kUpgradeRounds = 5;

int Run(const std::string& program, const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "--upgrade") {
    const int rounds = args.size() > 1 ? std::stoi(args[1]) : kUpgradeRounds;
    std::vector<int> counts;
    for (std::size_t i = 2; i < args.size(); ++i) counts.push_back(std::stoi(args[i]));
    if (counts.empty()) counts = {100'000, 1'000'000};
    const harlune::bench::TCpuPlan cpus = harlune::bench::PlanCpus();
    harlune::bench::PinCurrentThread(cpus.Client);
    std::printf("Embedded Firebird, forced writes on, on %s; floor on %s\n",
                harlune::bench::DescribeCpus(cpus.Client).c_str(), harlune::bench::DescribeCpus(cpus.Server).c_str());
    harlune::bench::RunUpgradeBench(program, counts, rounds);
    return 0;
  }
  harlune::bench::TPinnedEmbeddedConsole console("harlune-db-bench");
  TDBInterface& dbi = console.DB;
  harlune::bench::RawClient raw(console.Path);
  console.PrintHeading();
  std::printf("\n");
  Inserts(dbi, raw);
  Fill(raw);
  Loads(dbi, raw);
  harlune::bench::RunUpgradeBench(program, {100'000, 1'000'000}, kUpgradeRounds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string option = argc > 1 ? argv[1] : "";
  if (option == harlune::bench::kReadAllFloorOption && argc == 3) {
    return harlune::bench::RunReportingFailure("db_bench floor", [&] { return harlune::bench::RunReadAllFloor(argv[2]); });
  }
  return harlune::bench::RunReportingFailure("db_bench", [&] { return Run(std::filesystem::read_symlink("/proc/self/exe").string(), std::vector<std::string>(argv + 1, argv + argc)); });
}
