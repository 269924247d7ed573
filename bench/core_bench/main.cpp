// Console core figures: the due test over the cached jobs (none due) for growing job counts, and
// 1,000 due jobs sent to the real in-process agent with no pause between sends, from the pass
// start to each stored answer.

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "agent/HarluneAgentDaemon.h"
#include "console/core/AdminCore.h"
#include "tests/agent/AgentTestSupport.h"
#include "tests/fixtures/AdminCoreDoubles.h"
#include "tests/fixtures/ConsoleDatabase.h"

namespace {

using namespace harlune;
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

core::TAdminCoreOptions BaseOptions() {
  core::TAdminCoreOptions options;
  options.ThisComputerName = "BENCHPC";
  options.ListenerAddress = "127.0.0.1";
  options.ListenerPort = "0";
  options.Pacing = std::chrono::milliseconds(0);
  options.ClosingPoll = std::chrono::milliseconds(1);
  return options;
}

// The job pass over `count` cached jobs of which none is due; the best of five passes.
void DueTestPass(int count) {
  testing::ScriptedPrompts prompts;
  testing::RecordingView view;
  core::TAdminCore core(prompts, view, BaseOptions());
  core.DBInterface = std::make_unique<model::TDBInterface>("HarluneAdmin");
  const model::TDateTime later = model::Now() + 1;
  for (int i = 0; i < count; ++i) {
    auto job = std::make_unique<model::THLJob>();
    job->Id = i + 1;
    job->JobType = 6;
    job->Agent = "PC" + std::to_string(i % 50);
    job->NextRunTime = later;
    core.DBInterface->JobList.Add(std::move(job));
  }
  double best = 1e300;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    core.RunDueJobs();
    best = std::min(best, Milliseconds(Clock::now() - start));
    if (core.JobPassUnderway()) std::printf("unexpected: a job was due\n");
  }
  std::printf("due-test pass, %7d jobs, none due: %9.3f ms  (%6.1f ns per job)\n", count, best, best * 1e6 / count);
}

// 1,000 heartbeat jobs due at once on the master, answered by the real agent and stored.
void RoundTrip(int count) {
  testing::ConsoleDatabase console;
  console.NewInterface()->CreateOrUpgradeDatabase(true);
  {
    auto db = console.NewInterface();
    db->Connect();
    model::THLUser user;
    user.UserName = "admin";
    user.UserPassword = "x";
    db->AddUser(user);
    model::THLAgent agent;
    agent.AgentName = "BENCHPC";
    db->AddAgent(agent);
    for (int i = 0; i < count; ++i) {
      model::THLJob job;
      job.Name = "heartbeat " + std::to_string(i);
      job.JobType = 13;
      job.Agent = "BENCHPC";
      job.Selected = false;  // ticked once the console runs
      job.RunEveryXMinutes = 60;
      db->AddJob(job);
    }
  }
  agent::test::TempDir agentFolder;
  agent::test::ScopedEnv state("STATE_DIRECTORY", agentFolder.path().string());
  agent::THarluneAgentDaemon daemon("127.0.0.1", "0");
  if (!daemon.DataModuleStart()) throw std::runtime_error("the agent did not start");

  testing::ScriptedPrompts prompts;
  testing::RecordingView view;
  core::TAdminCoreOptions options = BaseOptions();
  options.AgentPort = std::to_string(daemon.ListeningPort());
  core::TAdminCore core(prompts, view, options);
  core.FormActivate();
  core.SetRunTimerOn(false);
  model::THLJobList& jobs = core.DBInterface->JobList;
  for (int32_t i = 0; i < jobs.Count(); ++i) jobs.GetItem(i).Selected = true;

  std::map<int32_t, Clock::time_point> stored;
  view.OnJobRow = [&](const model::THLJob& job) { stored.emplace(job.Id, Clock::now()); };
  const auto start = Clock::now();
  Clock::time_point passEnd;
  QObject::connect(&core, &core::TAdminCore::JobPassFinished, [&] { passEnd = Clock::now(); });
  core.RunDueJobs();
  const auto deadline = start + std::chrono::seconds(120);
  while (stored.size() < static_cast<std::size_t>(count) && Clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  const auto end = Clock::now();
  std::vector<double> latency;
  for (const auto& [id, when] : stored) latency.push_back(Milliseconds(when - start));
  std::sort(latency.begin(), latency.end());
  const auto at = [&](double q) { return latency.empty() ? 0.0 : latency[static_cast<std::size_t>(q * (latency.size() - 1))]; };
  std::printf("round trip, %d heartbeat jobs, pacing 0: %zu stored in %.0f ms\n", count, stored.size(), Milliseconds(end - start));
  std::printf("  sends per second (pass start to pass end): %.0f\n", count / (Milliseconds(passEnd - start) / 1000.0));
  std::printf("  due-to-stored latency ms: p50 %.1f  p95 %.1f  p99 %.1f\n", at(0.50), at(0.95), at(0.99));
  core.Close();
  while (!core.CloseCompleted()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  daemon.DataModuleStop();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  testing::FirebirdTestFolder settingsFolder;
  setenv("XDG_DATA_HOME", settingsFolder.Path().c_str(), 1);
  for (int count : {1000, 10000, 100000}) DueTestPass(count);
  RoundTrip(1000);
  return 0;
}
