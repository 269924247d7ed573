// The master console at scale: one-minute jobs spread over many agents, each agent a real agent
// daemon on an address of its own on loopback (127.0.0.1, 127.0.0.2, ...), all of them in a child
// process on CPUs of their own, the console core with its real pacing and the embedded database
// in this one. Per phase it prints the answers stored per job beside the number a job of that
// interval would have if every send went out on time (the bound no scheduler can pass), the time
// between a job's answers, the sends per second, the "ran late" lines, and the console's resident
// memory before and after its jobs were loaded and over the run.
//
//   scheduler_bench [--buffered] [agents] [jobs:minutes ...]     default: 200 2000:5 10000:4
//
// Each answer costs the console two commits (its result row and its job); with forced writes (the
// database's default) the disk's commit rate can bound the answers before the scheduler does.
// --buffered switches the bench's database to buffered writes (gfix -write async) to measure the
// scheduler past that bound; each phase also prints the disk's commit bound beside its figures.

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "agent/HarluneAgentDaemon.h"
#include "bench/BenchSupport.h"
#include "bench/common/ChildProcess.h"
#include "bench/common/CpuPinning.h"
#include "bench/db_bench/FloorStatements.h"
#include "bench/db_bench/RawClient.h"
#include "console/core/AdminCore.h"
#include "console/core/LogList.h"
#include "tests/fixtures/AdminCoreDoubles.h"
#include "tests/fixtures/ConsoleDatabase.h"
#include "tests/fixtures/TempFolder.h"
#include "tests/fixtures/WaitForEvents.h"

namespace {

using namespace harlune;
using bench::Clock;

constexpr int kHeartbeatJobType = 13;
constexpr double kIntervalSeconds = 60;  // every job runs every minute

struct TPhase {
  int Jobs = 0;
  int Minutes = 0;
};

std::string AgentAddress(int index) { return "127.0.0." + std::to_string(index + 1); }

long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Answers per job as the job rows are redrawn after each stored answer; nothing else is kept.
class TCountingView : public testing::RecordingView {
 public:
  struct TJobAnswers {
    int Count = 0;
    Clock::time_point Last;
  };
  std::unordered_map<int32_t, TJobAnswers> Answers;
  std::vector<float> Intervals;  // seconds between two answers of one job, reserved up front

  void AddJobsToListView(const model::THLJob& job) override {
    TJobAnswers& answers = Answers[job.Id];
    const Clock::time_point now = Clock::now();
    if (answers.Count > 0 && Intervals.size() < Intervals.capacity())
      Intervals.push_back(std::chrono::duration<float>(now - answers.Last).count());
    ++answers.Count;
    answers.Last = now;
  }
};

void SeedJobs(const testing::ConsoleDatabase& console, int agents, int jobs) {
  auto db = console.NewDatabaseWithAdmin();
  for (int a = 0; a < agents; ++a) {
    model::THLAgent agent;
    agent.AgentName = AgentAddress(a);
    db->AddAgent(agent);
  }
  for (int i = 0; i < jobs; ++i) {
    model::THLJob job;
    job.Name = "heartbeat " + std::to_string(i);
    job.JobType = kHeartbeatJobType;
    job.Agent = AgentAddress(i % agents);
    job.Selected = true;
    job.RunEveryDurationType = 0;
    job.RunEveryXMinutes = 1;
    db->AddJob(job);
  }
  // The job the commit bound updates (Id jobs + 1), never ticked.
  model::THLJob spare;
  spare.Name = "commit bound";
  spare.JobType = kHeartbeatJobType;
  spare.Agent = AgentAddress(0);
  spare.Selected = false;
  db->AddJob(spare);
}

// Answers per second that the disk's commit rate allows: a job update and a result insert, each
// committed on its own, as the console makes them for every answer.
double CommitBound(const std::string& file, int32_t jobId) {
  bench::RawClient raw(file);
  constexpr int kAnswers = 200;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kAnswers; ++i) {
    raw.ExecCommitted(bench::RawJobUpdate(jobId));
    raw.ExecCommitted(bench::RawResultInsert());
  }
  const double bound = kAnswers / (bench::Ms(Clock::now() - start) / 1000.0);
  // The update ticks the job: untick it, and leave only the console's own result rows.
  raw.ExecCommitted("UPDATE HLJobs SET Selected='F' WHERE Id = " + std::to_string(jobId));
  raw.ExecCommitted("DELETE FROM HLResults");
  return bound;
}

void RunPhase(const TPhase& phase, int agents, const std::string& agentPort, bool buffered) {
  testing::ConsoleDatabase console;
  SeedJobs(console, agents, phase.Jobs);
  const std::string file = console.Folder().Location() + "HARLUNE.FDB";
  if (buffered && std::system(("gfix -write async " + file + " >/dev/null 2>&1").c_str()) != 0)
    throw std::runtime_error("gfix -write async failed");
  const double commitBound = CommitBound(file, phase.Jobs + 1);
  testing::ScriptedPrompts prompts;
  TCountingView view;
  const double expected = phase.Minutes * 60 / kIntervalSeconds;
  view.Intervals.reserve(static_cast<std::size_t>(phase.Jobs * (expected + 2)));
  view.Answers.reserve(static_cast<std::size_t>(phase.Jobs) * 2);

  core::TAdminCoreOptions options;
  options.ThisComputerName = "BENCHPC";
  options.ListenerAddress = "127.0.0.1";
  options.ListenerPort = "0";
  options.AgentPort = agentPort;  // the console's real pacing stays
  const long rssBefore = ResidentKb();
  core::TAdminCore core(prompts, view, options);
  const Clock::time_point start = Clock::now();
  core.FormActivate();  // the master: loads the jobs, sends what is due, runs the run timer
  const long rssLoaded = ResidentKb();
  long rssAfterFirstMinute = 0;
  long rssMax = rssLoaded;
  const Clock::time_point end = start + std::chrono::minutes(phase.Minutes);
  while (Clock::now() < end) {
    harlune::testing::WaitForEvents(std::chrono::milliseconds(50));
    if (rssAfterFirstMinute == 0 && Clock::now() - start >= std::chrono::minutes(1)) rssAfterFirstMinute = ResidentKb();
    rssMax = std::max(rssMax, ResidentKb());
  }
  const long rssEnd = ResidentKb();

  std::vector<double> perJob;
  int total = 0;
  for (const auto& [id, answers] : view.Answers) {
    perJob.push_back(answers.Count);
    total += answers.Count;
  }
  perJob.resize(static_cast<std::size_t>(phase.Jobs), 0.0);  // jobs never answered count as 0
  std::vector<double> intervals(view.Intervals.begin(), view.Intervals.end());
  int lateLines = 0;
  std::string lastLate;
  for (int i = 0; i < core.LogList().Count(); ++i) {
    const std::string& text = core.LogList().Line(i).Text;
    if (text.find("ran late") != std::string::npos) {
      ++lateLines;
      lastLate = text;
    }
  }

  std::printf("%d one-minute jobs on %d agents, %d min, %s writes (answers counted as their job rows are redrawn)\n",
              phase.Jobs, agents, phase.Minutes, buffered ? "buffered" : "forced");
  std::printf("  the disk's commit bound: %.0f answers per second (two commits each)\n", commitBound);
  std::printf("  answers per job: median %.0f [min %.0f .. max %.0f], bound %.1f; all jobs %.1f %% of the bound\n",
              bench::Percentile(perJob, 0.5), bench::Percentile(perJob, 0.0), bench::Percentile(perJob, 1.0), expected,
              100.0 * total / (expected * phase.Jobs));
  if (!intervals.empty()) {
    std::printf("  time between a job's answers: median %.1f s [p5 %.1f .. p95 %.1f, max %.1f], bound %.0f s\n",
                bench::Percentile(intervals, 0.5), bench::Percentile(intervals, 0.05),
                bench::Percentile(intervals, 0.95), bench::Percentile(intervals, 1.0), kIntervalSeconds);
  }
  std::printf("  answers per second over the run: %.1f (bound %.1f)\n", total / (phase.Minutes * 60.0),
              phase.Jobs / kIntervalSeconds);
  std::printf("  \"ran late\" log lines: %d%s%s\n", lateLines, lateLines > 0 ? ", the last: " : "", lastLate.c_str());
  std::printf("  console RSS: %ld KB before start-up, %ld KB with the jobs loaded (%.2f KB a job), %ld KB after the "
              "first minute, %ld KB at the end, %ld KB at most (end - first minute: %+ld KB)\n",
              rssBefore, rssLoaded, static_cast<double>(rssLoaded - rssBefore) / phase.Jobs, rssAfterFirstMinute,
              rssEnd, rssMax, rssEnd - rssAfterFirstMinute);
  std::fflush(stdout);
  core.Close();
  while (!core.CloseCompleted())
    harlune::testing::WaitForEvents(std::chrono::milliseconds(20));
  core.ReplaceDatabase(nullptr);  // the file is free for the count
  const std::size_t stored = bench::RawClient(file).FetchAll("SELECT Id FROM HLResults");
  std::printf("  result rows stored (the answers that held a value): %zu, %.1f %% of the bound\n\n", stored,
              100.0 * static_cast<double>(stored) / (expected * phase.Jobs));
  std::fflush(stdout);
}

int Run(int argc, char** argv) {
  int agents = 200;
  bool buffered = false;
  std::vector<TPhase> phases;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto colon = arg.find(':');
    if (arg == "--buffered") {
      buffered = true;
    } else if (colon == std::string::npos) {
      agents = std::stoi(arg);
    } else {
      phases.push_back({std::stoi(arg.substr(0, colon)), std::stoi(arg.substr(colon + 1))});
    }
  }
  if (phases.empty()) phases = {{2000, 5}, {10000, 4}};
  if (agents < 1 || agents > 254) throw std::runtime_error("between 1 and 254 agents");

  const bench::TCpuPlan cpus = bench::PlanCpus();
  // The agents in a process of their own, forked before this one starts any thread: the first
  // takes a free port on 127.0.0.1, the others the same port on their own addresses.
  testing::TempFolder agentFolder;
  std::vector<std::unique_ptr<agent::THarluneAgentDaemon>> daemons;
  const bench::TChildProcess agentProcess(
      cpus.Server,
      [&] {
        setenv("STATE_DIRECTORY", agentFolder.path().c_str(), 1);
        std::string port = "0";
        for (int a = 0; a < agents; ++a) {
          daemons.push_back(std::make_unique<agent::THarluneAgentDaemon>(AgentAddress(a), port));
          if (!daemons.back()->DataModuleStart()) throw std::runtime_error("agent " + AgentAddress(a) + " did not start");
          port = std::to_string(daemons.front()->ListeningPort());
        }
        return port;
      },
      [&] {
        for (auto& daemon : daemons) daemon->DataModuleStop();
      });
  bench::PinCurrentThread(cpus.Client);
  std::printf("console (with the embedded engine) on %s, %d agent daemons on %s, port %s\n\n",
              bench::DescribeCpus(cpus.Client).c_str(), agents, bench::DescribeCpus(cpus.Server).c_str(),
              agentProcess.ReadyLine().c_str());
  std::fflush(stdout);

  QCoreApplication app(argc, argv);
  for (const TPhase& phase : phases) RunPhase(phase, agents, agentProcess.ReadyLine(), buffered);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return harlune::bench::RunReportingFailure("scheduler_bench", [&] { return Run(argc, argv); });
}
