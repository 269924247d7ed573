// Figures of the result path on the embedded engine with forced writes on: 10,000 answers through
// HandleJobResult (result row, alarm test, notification decision, job update), answers per second
// and latency, beside the raw client's insert-and-commit rate in the same run.

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/db_bench/RawClient.h"
#include "console/core/JobResultHandler.h"
#include "console/core/LogList.h"
#include "console/model/DBInterface.h"
#include "console/model/DateTime.h"

namespace {

using harlune::bench::Clock;
using harlune::bench::Ms;
using harlune::bench::Percentile;
using harlune::core::TJobResultRec;
using harlune::model::TDBInterface;

constexpr int kAnswers = 10'000;
constexpr int kRawInserts = 2'000;
constexpr int kJobs = 100;

// The job types the answers rotate through, each with its value field.
struct TAnswerKind {
  int32_t JobType;
  int32_t TJobResultRec::*Field;
};
constexpr std::array<TAnswerKind, 6> kKinds = {{{1, &TJobResultRec::HostReplied},
                                                {6, &TJobResultRec::DiskFree},
                                                {8, &TJobResultRec::CPUUseage},
                                                {9, &TJobResultRec::MemoryUseage},
                                                {13, &TJobResultRec::AgentReplied},
                                                {16, &TJobResultRec::ProcessIsRunning}}};

// A value that passes or fails the job's rule (10 GB free at least, 90 % at most, answer 0).
int32_t AnswerValue(int32_t jobType, bool fail) {
  switch (jobType) {
    case 6: return fail ? 5'000 : 50'000;
    case 8:
    case 9: return fail ? 95 : 40;
    default: return fail ? 1 : 0;
  }
}

class NullView : public harlune::core::TJobResultView {
 public:
  void AddJobsToListView(const harlune::model::THLJob&) override {}
  void DisplayAlarms() override {}
  void DrawResultsGraphs(int32_t) override {}
  int32_t SelectedJobId() const override { return -1; }
};

void Print(const char* label, const std::vector<double>& latencies, double seconds) {
  std::printf("%-50s %8.0f /s   p50 %6.2f ms   p99 %6.2f ms   max %7.2f ms   (%zu)\n", label,
              static_cast<double>(latencies.size()) / seconds, Percentile(latencies, 0.5),
              Percentile(latencies, 0.99), *std::max_element(latencies.begin(), latencies.end()), latencies.size());
}

// kJobs jobs with default alarm rules, every tenth notifying two users.
void AddJobs(TDBInterface& db) {
  for (const char* name : {"ann", "bob"}) {
    harlune::model::THLUser user;
    user.UserName = name;
    user.SMTPEmail = std::string(name) + "@example.com";
    db.AddUser(user);
  }
  for (int i = 0; i < kJobs; ++i) {
    harlune::model::THLJob job;
    job.Name = "Job " + std::to_string(i);
    job.JobType = kKinds[static_cast<std::size_t>(i) % kKinds.size()].JobType;
    job.RunEveryXMinutes = 5;
    job.NotifyOnFailure = i % 10 == 0;
    db.AddJob(job);
  }
  db.LoadJobs();
  db.LoadUsers();
  for (int i = 0; i < db.JobList.Count(); ++i) {
    const harlune::model::THLJob& job = db.JobList.GetItem(i);
    harlune::model::THLAlarmRule rule;
    rule.JobId = job.Id;
    rule.PingResult = rule.AgentOK = rule.ProcessIsRunning = 1;
    rule.MinDiskSpace = 10;
    rule.MaxCPUUseage = rule.MaxMemoryUseage = 90;
    db.AddAlarmRule(rule);
  }
  db.LoadAlarmRules();
  db.LoadAlarms();
}

int Run() {
  const harlune::bench::ScratchFolder folder("harlune-result-bench");
  const std::string path = harlune::bench::PrepareEmbeddedConsole(folder);
  TDBInterface db("HarluneAdmin");
  db.CreateOrUpgradeDatabase(true);  // forced writes, the engine's default
  db.Connect();
  AddJobs(db);
  std::printf("Embedded Firebird, forced writes on, database %s\n", path.c_str());
  std::printf("%d jobs (types 1, 6, 8, 9, 13, 16) with alarm rules, every tenth notifying 2 users\n\n", kJobs);

  harlune::model::THLAdminCB settings;
  harlune::core::TLogList log(settings, harlune::model::TDateTimeTextContext::System());
  NullView view;
  harlune::core::TJobResultHandler handler(db, harlune::model::Now, log, view);

  std::vector<int32_t> jobIds;
  std::vector<int32_t> jobTypes;
  for (int i = 0; i < db.JobList.Count(); ++i) {
    jobIds.push_back(db.JobList.GetItem(i).Id);
    jobTypes.push_back(db.JobList.GetItem(i).JobType);
  }
  std::vector<double> latencies;
  latencies.reserve(kAnswers);
  const auto start = Clock::now();
  for (int i = 0; i < kAnswers; ++i) {
    const auto job = static_cast<std::size_t>(i) % jobIds.size();
    TJobResultRec rec;
    rec.JobId = jobIds[job];
    rec.JobType = jobTypes[job];
    const auto kind = std::find_if(kKinds.begin(), kKinds.end(),
                                   [&](const TAnswerKind& k) { return k.JobType == rec.JobType; });
    // Every seventh answer of a job fails its rule, so outcomes change and alarms and notifications occur.
    const bool fail = (i / static_cast<int>(jobIds.size())) % 7 == 3;
    rec.*(kind->Field) = AnswerValue(rec.JobType, fail);
    if (rec.JobType == 6) rec.DiskSize = 100'000;
    const auto before = Clock::now();
    handler.HandleJobResult(rec);
    latencies.push_back(Ms(Clock::now() - before));
  }
  Print("HandleJobResult (result row + job update, commits)", latencies, Ms(Clock::now() - start) / 1000.0);

  harlune::bench::RawClient raw(path);
  std::vector<double> raw_latencies;
  raw_latencies.reserve(kRawInserts);
  const auto rawStart = Clock::now();
  for (int i = 0; i < kRawInserts; ++i) {
    const auto before = Clock::now();
    raw.Start();
    raw.Exec(
        "insert into HLResults (AgentOK,Deleted,CPUUseage,DaysUptime,DiskSize,DiskSpaceLeft,FileAge,FileExists,"
        "FileSize,FolderSize,HotfixIsInstalled,JobId,JobResultType,JobType,LastRunTime,MemoryUseage,PingAttempts,"
        "ProcessIsRunning,ServiceIsRunning,WebsiteResponded,PingResultType) VALUES ('T','F',-1,-1,-1,1234,-1,'F',"
        "-1,-1,2,999998,0,6,CURRENT_TIMESTAMP,-1,-1,2,2,'F',2)");
    raw.Commit();
    raw_latencies.push_back(Ms(Clock::now() - before));
  }
  Print("raw client insert + commit (one result row)", raw_latencies, Ms(Clock::now() - rawStart) / 1000.0);

  const int alarms = db.AlarmList.Count();
  harlune::model::THLNotificationList pending;
  db.LoadNotifications(pending);
  std::printf("\nafter the run: %d alarms cached, %d notifications pending, %d log lines kept\n", alarms,
              pending.Count(), log.Count());
  return 0;
}

}  // namespace

int main() { return harlune::bench::RunReportingFailure("result_bench", Run); }
