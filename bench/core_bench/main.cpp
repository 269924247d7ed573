// Console core figures, each beside its floor in alternating rounds of the same run:
//   - the due test over the cached jobs (none due) for growing job counts, beside the same
//     three-field test over a plain array;
//   - 1,000 due heartbeat jobs sent with no pause between sends to the real agent, serving from
//     a process of its own on CPUs of its own, from the pass start to each stored answer; beside
//     the floor of the answers' database rule: per answer a job update and a result insert, each
//     parsed afresh and committed by the raw client.
// With --hanging-website [rounds] (3 by default) it measures only that instead: see HangingWebsite.h.

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "agent/HarluneAgentDaemon.h"
#include "bench/BenchSupport.h"
#include "bench/common/ChildProcess.h"
#include "bench/common/CpuPinning.h"
#include "bench/common/RoundTable.h"
#include "bench/core_bench/HangingWebsite.h"
#include "bench/db_bench/FloorStatements.h"
#include "bench/db_bench/RawClient.h"
#include "console/core/AdminCore.h"
#include "tests/fixtures/AdminCoreDoubles.h"
#include "tests/fixtures/ConsoleDatabase.h"
#include "tests/fixtures/TempFolder.h"
#include "tests/fixtures/WaitForEvents.h"

namespace {

using namespace harlune;
using bench::Clock;

constexpr int kDueTestRounds = 11;
constexpr int kJobsPerBatch = 1'000'000;  // each batch tests about this many jobs
constexpr int kRoundTripRounds = 5;
constexpr int kRoundTripJobs = 1000;
constexpr int kHeartbeatJobType = 13;


core::TAdminCoreOptions BaseOptions() {
  core::TAdminCoreOptions options;
  options.ThisComputerName = "BENCHPC";
  options.ListenerAddress = "127.0.0.1";
  options.ListenerPort = "0";
  options.Pacing = std::chrono::milliseconds(0);
  options.ClosingPoll = std::chrono::milliseconds(1);
  return options;
}

// The fields the due test reads, in a plain array: the least a due test over the jobs can cost.
struct TPlainJob {
  model::TDateTime NextRunTime;
  bool Selected;
  bool RunNow;
  int32_t Running;
};

// Milliseconds per pass, the mean over the passes of one batch.
template <typename TPass>
std::vector<double> PassBatch(int passes, TPass pass) {
  const auto start = Clock::now();
  for (int i = 0; i < passes; ++i) pass();
  return {bench::Ms(Clock::now() - start) / passes};
}

// The job pass over `count` cached jobs of which none is due.
void DueTestPass(int count) {
  testing::ScriptedPrompts prompts;
  testing::RecordingView view;
  core::TAdminCore core(prompts, view, BaseOptions());
  core.ReplaceDatabase(std::make_unique<model::TDBInterface>("HarluneAdmin"));
  const model::TDateTime later = model::Now() + 1;
  std::vector<TPlainJob> plain;
  for (int i = 0; i < count; ++i) {
    auto job = std::make_unique<model::THLJob>();
    job->Id = i + 1;
    job->JobType = 6;
    job->Agent = "PC" + std::to_string(i % 50);
    job->NextRunTime = later;
    plain.push_back({job->NextRunTime, job->Selected, job->RunNow, job->Running});
    core.Database().JobList.Add(std::move(job));
  }
  const int passes = std::max(1, kJobsPerBatch / count);
  volatile int dueSeen = 0;
  bench::TRoundTable table("due-test pass, " + std::to_string(count) + " jobs, none due, beside a plain array",
                           {{"one pass", "ms"}});
  table.Run(
      kDueTestRounds,
      [&] {
        return PassBatch(passes, [&] {
          const model::TDateTime now = model::Now();
          int due = 0;
          for (const TPlainJob& job : plain) {
            due += now >= job.NextRunTime && (job.Selected || job.RunNow) && job.Running != 1;
          }
          dueSeen = dueSeen + due;
        });
      },
      [&] {
        return PassBatch(passes, [&] {
          core.RunDueJobs();
          if (core.JobPassUnderway()) throw std::runtime_error("a job was due");
        });
      });
  table.Print();
  std::printf("  %.1f ns per job (median pass)\n\n", table.Project(0).Median * 1e6 / count);
  if (dueSeen != 0) throw std::runtime_error("a plain job was due");
}

// kRoundTripJobs heartbeat jobs of the agent "BENCHPC" in a new database.
void AddHeartbeatJobs(const testing::ConsoleDatabase& console) {
  auto db = console.NewDatabaseWithAdmin();
  model::THLAgent agent;
  agent.AgentName = "BENCHPC";
  db->AddAgent(agent);
  for (int i = 0; i < kRoundTripJobs; ++i) {
    model::THLJob job;
    job.Name = "heartbeat " + std::to_string(i);
    job.JobType = kHeartbeatJobType;
    job.Agent = "BENCHPC";
    job.Selected = false;  // ticked once the console runs
    job.RunEveryXMinutes = 60;
    db->AddJob(job);
  }
}

// One pass over the jobs, all due at once, until every answer is stored: answers per second and
// the due-to-stored latency p50 and p99.
std::vector<double> RoundTripBatch(core::TAdminCore& core, testing::RecordingView& view) {
  model::THLJobList& jobs = core.Database().JobList;
  const model::TDateTime due = model::Now() - 1.0 / (24 * 60);
  for (int32_t i = 0; i < jobs.Count(); ++i) {
    jobs.GetItem(i).Selected = true;
    jobs.GetItem(i).NextRunTime = due;
  }
  std::map<int32_t, Clock::time_point> stored;
  view.OnJobRow = [&](const model::THLJob& job) { stored.emplace(job.Id, Clock::now()); };
  const auto start = Clock::now();
  core.RunDueJobs();
  const auto deadline = start + std::chrono::seconds(120);
  while (stored.size() < static_cast<std::size_t>(kRoundTripJobs) && Clock::now() < deadline) {
    harlune::testing::WaitForEvents(std::chrono::milliseconds(20));
  }
  const auto end = Clock::now();
  view.OnJobRow = nullptr;
  if (stored.size() != static_cast<std::size_t>(kRoundTripJobs)) {
    throw std::runtime_error(std::to_string(stored.size()) + " of " + std::to_string(kRoundTripJobs) +
                             " answers stored within two minutes");
  }
  std::vector<double> latency;
  for (const auto& [id, when] : stored) latency.push_back(bench::Ms(when - start));
  return {kRoundTripJobs / (bench::Ms(end - start) / 1000.0), bench::Percentile(latency, 0.5),
          bench::Percentile(latency, 0.99)};
}

void RoundTrip(const std::string& agentPort) {
  testing::ConsoleDatabase console;
  AddHeartbeatJobs(console);
  testing::ScriptedPrompts prompts;
  testing::RecordingView view;
  core::TAdminCoreOptions options = BaseOptions();
  options.AgentPort = agentPort;
  core::TAdminCore core(prompts, view, options);
  core.FormActivate();
  core.SetRunTimerOn(false);
  bench::RawClient raw(console.Folder().Location() + "HARLUNE.FDB");
  const model::THLJobList& jobs = core.Database().JobList;
  bench::TRoundTable table(
      "round trip, " + std::to_string(kRoundTripJobs) +
          " heartbeat jobs due at once, pacing 0, beside a job update + commit and a result insert + commit per answer",
      {{"answers per second", "/s"}, {"due-to-stored p50", "ms"}, {"due-to-stored p99", "ms"}});
  table.Run(
      kRoundTripRounds,
      [&] {
        std::vector<double> latency;
        const auto start = Clock::now();
        for (int32_t i = 0; i < kRoundTripJobs; ++i) {
          raw.ExecCommitted(bench::RawJobUpdate(jobs.GetItem(i % jobs.Count()).Id));
          raw.ExecCommitted(bench::RawResultInsert());
          latency.push_back(bench::Ms(Clock::now() - start));
        }
        return std::vector<double>{kRoundTripJobs / (latency.back() / 1000.0), bench::Percentile(latency, 0.5),
                                   bench::Percentile(latency, 0.99)};
      },
      [&] { return RoundTripBatch(core, view); });
  table.Print();
  core.Close();
  while (!core.CloseCompleted()) {
    harlune::testing::WaitForEvents(std::chrono::milliseconds(20));
  }
}

int Run(int argc, char** argv) {
  const bench::TCpuPlan cpus = bench::PlanCpus();
  // The agent in a process of its own, forked before this one starts any thread.
  testing::TempFolder agentFolder;
  std::optional<agent::THarluneAgentDaemon> daemon;
  const bench::TChildProcess agentProcess(
      cpus.Server,
      [&] {
        setenv("STATE_DIRECTORY", agentFolder.path().c_str(), 1);
        daemon.emplace("127.0.0.1", "0");
        if (!daemon->DataModuleStart()) throw std::runtime_error("the agent did not start");
        return std::to_string(daemon->ListeningPort());
      },
      [&] { daemon->DataModuleStop(); });
  bench::PinCurrentThread(cpus.Client);
  std::printf("console (with the embedded engine) on %s, agent on %s\n\n", bench::DescribeCpus(cpus.Client).c_str(),
              bench::DescribeCpus(cpus.Server).c_str());

  QCoreApplication app(argc, argv);
  testing::FirebirdTestFolder settingsFolder;
  setenv("XDG_DATA_HOME", settingsFolder.Path().c_str(), 1);
  if (argc >= 2 && std::string(argv[1]) == "--hanging-website") {
    bench::HangingWebsite(agentProcess.ReadyLine(), argc >= 3 ? std::stoi(argv[2]) : 3);
    return 0;
  }
  for (int count : {1000, 10000, 100000}) DueTestPass(count);
  RoundTrip(agentProcess.ReadyLine());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return harlune::bench::RunReportingFailure("core_bench", [&] { return Run(argc, argv); });
}
