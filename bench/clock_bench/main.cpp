// The master console core on a wall clock that steps, with the real agent daemon over TCP on
// 127.0.0.1: heartbeat jobs and one failing file job that re-notifies every minute, all at one
// interval. The program runs itself again under libfaketime (Debian package faketime), which
// rewrites only the wall clock (the monotonic clock that paces the timers is left alone, as a time
// server's correction leaves it), and writes the offset file when the scenario steps. It prints the
// answers per job in the time after the step beside the number the interval allows, the longest
// time between two answers of a job, the re-notifications queued after the step, how far the
// stored next runs lie ahead of the clock at the end, and, for the selected file job, the results
// its "1 Month" chart draws beside those the database holds for that range.
//
//   clock_bench [--jobs N] [--interval S] [--before S] [--after S] SCENARIO
//     control            no step
//     back:SECONDS       the wall clock put back by SECONDS after --before
//     autumn | spring    Europe/Berlin, --before ahead of 25 October 2026 03:00 CEST (back to 02:00
//                        CET), or of 29 March 2026 02:00 CET (on to 03:00 CEST)
//     chart:SECONDS      as back:SECONDS, and "Run now" on the selected file job right after the step
//     restart:A:B        a first console run of --before with the clock A years ahead (negative:
//                        behind), closed, then a console on the same database with the clock B
//                        years ahead

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "agent/HarluneAgentDaemon.h"
#include "bench/BenchSupport.h"
#include "console/core/AdminCore.h"
#include "console/core/DefaultAlarmRule.h"
#include "console/core/ResultChartLoader.h"
#include "console/model/DateTimeText.h"
#include "console/model/HLNotificationList.h"
#include "tests/fixtures/AdminCoreDoubles.h"
#include "tests/fixtures/ConsoleDatabase.h"
#include "tests/fixtures/TempFolder.h"
#include "tests/fixtures/WaitForEvents.h"

namespace {

using namespace harlune;
using Steady = std::chrono::steady_clock;

constexpr const char* kFakeTimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
constexpr const char* kOffsetFileVariable = "FAKETIME_TIMESTAMP_FILE";
constexpr const char* kComputer = "BENCHPC";
constexpr const char* kFileJob = "missing file";

struct TOptions {
  int Jobs = 20;
  int IntervalSeconds = 20;
  int BeforeSeconds = 60;
  int AfterSeconds = 240;
  std::string Scenario = "control";
};

// Under libfaketime already, or runs this program again under it with an offset file of its own.
void RunUnderFakeTime(char** argv) {
  if (std::getenv(kOffsetFileVariable) != nullptr) return;
  if (::access(kFakeTimeLibrary, R_OK) != 0) throw std::runtime_error("libfaketime is missing (apt-get install faketime)");
  char name[] = "/tmp/clock_bench_offset_XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) throw std::runtime_error("no offset file");
  ::close(fd);
  std::ofstream(name) << "+0\n";
  ::setenv(kOffsetFileVariable, name, 1);
  ::setenv("FAKETIME_DONT_FAKE_MONOTONIC", "1", 1);
  ::setenv("FAKETIME_CACHE_DURATION", "1", 1);
  ::setenv("LD_PRELOAD", kFakeTimeLibrary, 1);
  ::execv("/proc/self/exe", argv);
  throw std::runtime_error("could not run under libfaketime");
}

long long WallClockOffset = 0;  // seconds, as last written

// Sets the wall clock's offset from the real one, in seconds, and waits until libfaketime has read
// it (it reads the file again about once a second).
void SetWallClockOffset(long long seconds) {
  const auto wall = std::chrono::system_clock::now();
  const Steady::time_point start = Steady::now();
  const char* file = std::getenv(kOffsetFileVariable);
  std::ofstream(std::string(file) + ".new") << (seconds < 0 ? "" : "+") << seconds << "\n";
  std::rename((std::string(file) + ".new").c_str(), file);
  const auto expected = [&] { return wall + std::chrono::seconds(seconds - WallClockOffset) + (Steady::now() - start); };
  while (std::chrono::abs(std::chrono::system_clock::now() - expected()) > std::chrono::milliseconds(500)) {
    if (Steady::now() - start > std::chrono::seconds(15)) throw std::runtime_error("libfaketime did not take the offset");
    harlune::testing::WaitForEvents(std::chrono::milliseconds(50));
  }
  WallClockOffset = seconds;
}
long long OffsetFor(std::chrono::sys_seconds when) {
  const auto wall = std::chrono::system_clock::now();
  return std::chrono::duration_cast<std::chrono::seconds>(when - wall).count() + WallClockOffset;
}

class TBenchView : public harlune::testing::RecordingView {
 public:
  struct TAnswers {
    std::vector<Steady::time_point> At;
  };
  std::map<int32_t, TAnswers> Answers;
  std::function<void(const model::THLResult&)> OnResult;
  std::function<void(int32_t)> OnDraw;

  void AddJobsToListView(const model::THLJob& job) override {
    if (job.LastRunTime != 0) Answers[job.Id].At.push_back(Steady::now());
  }
  void ResultStored(const model::THLResult& result) override {
    if (OnResult) OnResult(result);
  }
  void DrawResultsGraphs(int32_t jobId) override {
    if (OnDraw) OnDraw(jobId);
  }
};

void SeedJobs(const harlune::testing::ConsoleDatabase& console, const TOptions& options, const std::string& missing) {
  auto db = console.NewDatabaseWithAdmin();
  model::THLAgent agent;
  agent.AgentName = kComputer;
  db->AddAgent(agent);
  const auto add = [&](model::THLJob job) {
    job.Agent = kComputer;
    job.Selected = true;
    job.RunEveryDurationType = 2;
    job.RunEveryXSeconds = options.IntervalSeconds;
    db->AddJob(job);
  };
  for (int i = 0; i < options.Jobs; ++i) {
    model::THLJob job;
    job.Name = "heartbeat " + std::to_string(i + 1);
    job.JobType = 13;
    add(job);
  }
  model::THLJob file;
  file.Name = kFileJob;
  file.JobType = 2;
  file.Filename = missing;
  file.NotifyOnFailure = true;
  file.RenotifyOnFailure = true;
  file.RenotifyOnFailureEvery = 1;
  add(file);
  db->LoadJobs();
  model::THLAlarmRule rule;
  core::FillDefaultAlarmRule(2, db->GetJobIdByName(kFileJob), model::THLAdminCB(), rule);
  db->AddAlarmRule(rule);
}

struct TRunFigures {
  Steady::time_point StepAt;
  std::map<int32_t, std::vector<Steady::time_point>> Answers;  // the last before the step, then all
  int NotificationsAtStep = 0;
  int NotificationsAtEnd = 0;
  double MaxNextRunAheadMinutes = 0;
  std::optional<std::size_t> ChartDrawn;
  std::size_t ChartStored = 0;
};

int PendingNotifications(model::TDBInterface& db) {
  model::THLNotificationList list;
  db.LoadNotifications(list);
  return list.Count();
}

// One console from its start-up to its close; `step` runs after `before` and the run goes on for
// `after`.
TRunFigures RunConsole(const harlune::testing::ConsoleDatabase& console, const std::string& agentPort,
                       std::chrono::seconds before, const std::function<void()>& step, std::chrono::seconds after,
                       bool runNowAfterStep = false) {
  harlune::testing::ScriptedPrompts prompts;
  TBenchView view;
  core::TAdminCoreOptions options;
  options.ThisComputerName = kComputer;
  options.ListenerAddress = "127.0.0.1";
  options.ListenerPort = "0";
  options.AgentPort = agentPort;
  TRunFigures figures;
  std::optional<core::TGraphPlan> lastPlan;
  core::TResultChartLoader loader(
      [&console] {
        auto own = console.NewInterface();
        own->Connect();
        return own;
      },
      [&](const core::TChartRequest&, const core::TGraphPlan& plan) { lastPlan = plan; },
      [](const std::string& message) { std::fprintf(stderr, "chart load failed: %s\n", message.c_str()); });
  {
    core::TAdminCore core(prompts, view, options);
    view.OnResult = [&](const model::THLResult& result) { loader.ResultStored(result); };
    view.OnDraw = [&](int32_t jobId) {
      std::optional<core::TChartRequest> request = core.ChartRequestFor(jobId);
      if (!request) return;
      request->GraphRange = 30;
      request->Today = std::floor(model::Now());
      loader.Request(*request);
    };
    core.FormActivate();
    core.SelectedJobId = core.Database().GetJobIdByName(kFileJob);
    core.SelectedJobName = kFileJob;
    const auto runFor = [](std::chrono::seconds span) {
      const Steady::time_point end = Steady::now() + span;
      while (Steady::now() < end) harlune::testing::WaitForEvents(std::chrono::milliseconds(50));
    };
    runFor(before);
    if (step) step();
    figures.NotificationsAtStep = PendingNotifications(core.Database());
    // The answers after the step, and the last one before it for the time between them.
    for (auto& [id, answers] : view.Answers) {
      if (answers.At.size() > 1) answers.At.erase(answers.At.begin(), answers.At.end() - 1);
    }
    figures.StepAt = Steady::now();
    if (runNowAfterStep) {
      model::THLJob job = core.ReadJob(core.SelectedJobId);  // "Run now" on the selected job
      job.RunNow = true;
      job.NextRunTime = model::kZeroDateTime;
      core.UpdateJob(job);
      core.RunDueJobs();
    }
    runFor(after);
    figures.NotificationsAtEnd = PendingNotifications(core.Database());
    const model::TDateTime now = model::Now();
    for (const model::THLJob& job : core.Database().JobList)
      figures.MaxNextRunAheadMinutes = std::max(figures.MaxNextRunAheadMinutes, (job.NextRunTime - now) * 1440.0);
    for (auto& [id, answers] : view.Answers) figures.Answers[id] = answers.At;
    for (const model::THLJob& job : core.Database().JobList)
      figures.Answers.try_emplace(job.Id);  // never answered
    while (loader.Busy()) harlune::testing::WaitForEvents(std::chrono::milliseconds(20));
    if (lastPlan && lastPlan->Chart) figures.ChartDrawn = lastPlan->Chart->ResultCount;
    model::THLResultList stored;
    core.Database().LoadResults(core.SelectedJobId, 30, stored);
    figures.ChartStored = static_cast<std::size_t>(stored.Count());
    core.Close();
    while (!core.CloseCompleted()) harlune::testing::WaitForEvents(std::chrono::milliseconds(20));
  }
  return figures;
}

void Print(const TOptions& options, const TRunFigures& figures, std::chrono::seconds after) {
  const double due = static_cast<double>(after.count()) / options.IntervalSeconds;
  std::vector<double> perJob;
  double longestGap = 0;
  for (const auto& [id, answers] : figures.Answers) {
    perJob.push_back(static_cast<double>(std::count_if(answers.begin(), answers.end(),
                                                       [&](Steady::time_point at) { return at >= figures.StepAt; })));
    for (std::size_t i = 1; i < answers.size(); ++i)
      longestGap = std::max(longestGap, std::chrono::duration<double>(answers[i] - answers[i - 1]).count());
  }
  std::printf("  answers per job in the %lld s after the step: median %.0f [min %.0f .. max %.0f], %.1f due\n",
              static_cast<long long>(after.count()), harlune::bench::Percentile(perJob, 0.5),
              harlune::bench::Percentile(perJob, 0.0), harlune::bench::Percentile(perJob, 1.0), due);
  std::printf("  longest time between two answers of a job, from the last before the step on: %.1f s (interval %d s)\n",
              longestGap,
              options.IntervalSeconds);
  std::printf("  re-notifications of the failing file job queued after the step: %d (every minute: %.1f due)\n",
              figures.NotificationsAtEnd - figures.NotificationsAtStep, static_cast<double>(after.count()) / 60.0);
  std::printf("  stored next runs at the end: at most %.1f minutes ahead of the clock\n", figures.MaxNextRunAheadMinutes);
  std::printf("  \"1 Month\" chart of the file job: %s results drawn, %zu stored in its range\n",
              figures.ChartDrawn ? std::to_string(*figures.ChartDrawn).c_str() : "no", figures.ChartStored);
  std::fflush(stdout);
}

int Run(int argc, char** argv) {
  TOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&] {
      if (i + 1 >= argc) throw std::runtime_error(arg + " needs a value");
      return std::stoi(argv[++i]);
    };
    if (arg == "--jobs") options.Jobs = value();
    else if (arg == "--interval") options.IntervalSeconds = value();
    else if (arg == "--before") options.BeforeSeconds = value();
    else if (arg == "--after") options.AfterSeconds = value();
    else options.Scenario = arg;
  }
  RunUnderFakeTime(argv);
  const std::string scenario = options.Scenario;
  const auto colon = scenario.find(':');
  const std::string kind = scenario.substr(0, colon);
  const long long amount = colon == std::string::npos ? 0 : std::stoll(scenario.substr(colon + 1));
  if (kind == "autumn" || kind == "spring") {
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
  }

  QCoreApplication app(argc, argv);
  harlune::testing::TempFolder agentFolder;
  ::setenv("STATE_DIRECTORY", agentFolder.path().c_str(), 1);
  agent::THarluneAgentDaemon agent("127.0.0.1", "0");
  if (!agent.DataModuleStart()) throw std::runtime_error("the agent did not start");
  const std::string port = std::to_string(agent.ListeningPort());
  harlune::testing::ConsoleDatabase console;
  SeedJobs(console, options, (agentFolder.path() / "no such file").string());
  const std::chrono::seconds before(options.BeforeSeconds);
  const std::chrono::seconds after(options.AfterSeconds);
  std::printf("%s: %d heartbeat jobs and one failing file job (re-notified every minute), every %d s, real agent on "
              "127.0.0.1\n",
              scenario.c_str(), options.Jobs, options.IntervalSeconds);
  std::fflush(stdout);

  TRunFigures figures;
  if (kind == "control") {
    figures = RunConsole(console, port, before, {}, after);
  } else if (kind == "back" || kind == "chart") {
    figures = RunConsole(console, port, before, [&] { SetWallClockOffset(-amount); }, after, kind == "chart");
  } else if (kind == "autumn" || kind == "spring") {
    using namespace std::chrono;
    const sys_seconds change = kind == "autumn" ? sys_days{2026y / October / 25} + 1h : sys_days{2026y / March / 29} + 1h;
    SetWallClockOffset(OffsetFor(change - before));
    std::printf("  the console starts at %s (TZ=Europe/Berlin)\n", model::DateTimeToStr(model::Now(), {}).c_str());
    figures = RunConsole(console, port, before, {}, after);
  } else if (kind == "restart") {
    const auto second = scenario.find(':', colon + 1);
    if (second == std::string::npos) throw std::runtime_error("restart:FIRST:SECOND");
    const long long years = std::stoll(scenario.substr(second + 1));
    SetWallClockOffset(amount * 365 * 86400);
    RunConsole(console, port, before, {}, std::chrono::seconds(0));
    SetWallClockOffset(years * 365 * 86400);
    std::printf("  the second console starts at %s\n", model::DateTimeToStr(model::Now(), {}).c_str());
    figures = RunConsole(console, port, std::chrono::seconds(0), {}, after);
  } else {
    throw std::runtime_error("unknown scenario " + scenario);
  }
  Print(options, figures, after);
  agent.DataModuleStop();
  std::remove(std::getenv(kOffsetFileVariable));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return harlune::bench::RunReportingFailure("clock_bench", [&] { return Run(argc, argv); });
}
