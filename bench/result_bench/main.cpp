// Figures of the result path on the embedded engine with forced writes on: answers through
// HandleJobResult (result row, alarm test, notification decision, job update), answers per second
// and latency, beside its floor in alternating rounds of the same run: per answer, the raw
// client's insert of the result row and update of the job row, each parsed afresh and committed.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/common/OperationBatch.h"
#include "bench/common/RoundTable.h"
#include "bench/db_bench/FloorStatements.h"
#include "bench/db_bench/PinnedEmbeddedConsole.h"
#include "bench/db_bench/RawClient.h"
#include "console/core/JobResultHandler.h"
#include "console/core/LogList.h"
#include "console/model/DBInterface.h"
#include "console/model/DateTime.h"

namespace {

using harlune::core::TJobResultRec;
using harlune::model::TDBInterface;

constexpr int kRounds = 20;
constexpr int kAnswersPerBatch = 100;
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

// The answers the jobs get in turn, numbered on over the batches.
class TAnswerSequence {
 public:
  explicit TAnswerSequence(const TDBInterface& db) {
    for (int i = 0; i < db.JobList.Count(); ++i) {
      JobIds.push_back(db.JobList.GetItem(i).Id);
      JobTypes.push_back(db.JobList.GetItem(i).JobType);
    }
  }
  TJobResultRec Next() {
    const std::size_t job = Count % JobIds.size();
    TJobResultRec rec;
    rec.JobId = JobIds[job];
    rec.JobType = JobTypes[job];
    const auto kind = std::find_if(kKinds.begin(), kKinds.end(),
                                   [&](const TAnswerKind& k) { return k.JobType == rec.JobType; });
    // Every seventh answer of a job fails its rule, so outcomes change and alarms and notifications occur.
    const bool fail = (Count / JobIds.size()) % 7 == 3;
    rec.*(kind->Field) = AnswerValue(rec.JobType, fail);
    if (rec.JobType == 6) rec.DiskSize = 100'000;
    ++Count;
    return rec;
  }
  int32_t JobIdAt(std::size_t n) const { return JobIds[n % JobIds.size()]; }

 private:
  std::vector<int32_t> JobIds;
  std::vector<int32_t> JobTypes;
  std::size_t Count = 0;
};

int Run() {
  harlune::bench::TPinnedEmbeddedConsole console("harlune-result-bench");
  TDBInterface& db = console.DB;
  AddJobs(db);
  console.PrintHeading();
  std::printf("%d jobs (types 1, 6, 8, 9, 13, 16) with alarm rules, every tenth notifying 2 users\n\n", kJobs);

  harlune::model::THLAdminCB settings;
  harlune::core::TLogList log(settings, harlune::model::TDateTimeTextContext::System());
  NullView view;
  harlune::core::TJobResultHandler handler(db, std::chrono::system_clock::now, log, view);
  harlune::bench::RawClient raw(console.Path);
  TAnswerSequence answers(db);
  std::size_t floorAnswers = 0;

  harlune::bench::TRoundTable table(
      "HandleJobResult beside the raw client's result insert + commit and job update + commit per answer, " +
          std::to_string(kAnswersPerBatch) + " answers a batch",
      harlune::bench::RateFigures("answers"));
  table.Run(
      kRounds,
      [&] {
        return harlune::bench::OperationBatch(kAnswersPerBatch, [&] {
          // The rows the console's answers update too; its next update writes every column again.
          raw.ExecCommitted(harlune::bench::RawResultInsert());
          raw.ExecCommitted(harlune::bench::RawJobUpdate(answers.JobIdAt(floorAnswers++)));
        });
      },
      [&] { return harlune::bench::OperationBatch(kAnswersPerBatch, [&] { handler.HandleJobResult(answers.Next()); }); });
  table.Print();

  const int alarms = db.AlarmList.Count();
  harlune::model::THLNotificationList pending;
  db.LoadNotifications(pending);
  std::printf("\nafter the run: %d alarms cached, %d notifications pending, %d log lines kept\n", alarms,
              pending.Count(), log.Count());
  return 0;
}

}  // namespace

int main() { return harlune::bench::RunReportingFailure("result_bench", Run); }
