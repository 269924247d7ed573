// The master console core against the faults of a LAN, with the real agent program over TCP, the
// console's real 50 ms pacing and the embedded database, every job a one-minute heartbeat:
//  - names: agents named by PC names whose lookups go to a name server that never answers (each
//    lookup ends after its 5 s), beside jobs of a real agent given by its numeric address (50
//    such names) or by "localhost" (3 names); the real agent's answers per job against the bound
//    a one-minute job has, its failed heartbeats, the time between its answers, the time until a
//    send to a slow name ends, and the console's closing time;
//  - drop: the agent in a network namespace of its own behind a veth pair whose traffic is
//    dropped without a word for 60 s and for 4 minutes (both neighbour entries point nowhere),
//    from just before a round of sends, then restored; what the console still held unsent then, how long after the restore the
//    first answer and every job's next answer came (the bound: the interval plus 5 s), and the
//    failed heartbeats stored for sends made during the outage and after the restore;
//  - deadfirst: the agent (its own namespace) named in the hosts file by two addresses, the
//    first of which nobody has (its packets go nowhere without a word): its answers per job
//    against the undisturbed bound, and its failed heartbeats;
//  - loss40: 40 % of the packets to and from the agent (its own namespace) lost at random, for
//    --loss-minutes (12 unless given): the same figures;
//  - dns20, dns100: two name servers that never answer (5 s x 2 tries each, so 20 s a lookup)
//    and 20 or 100 job names that hang on them, beside two names of the real agent from the hosts
//    file: their answers per job against the bound, their failed heartbeats, and the console's
//    threads and memory at most.
//
//   lan_faults_bench [--agent PATH] [--minutes M] [--loss-minutes M]
//                    [names50] [names3] [drop60] [drop240] [deadfirst] [loss40] [dns20] [dns100]
//
// Runs as root in network and mount namespaces of its own (its own loopback and resolv.conf).

#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/common/CpuPinning.h"
#include "bench/lan_faults_bench/LanSetup.h"
#include "console/core/AdminCore.h"
#include "console/core/LogList.h"
#include "tests/fixtures/AdminCoreDoubles.h"
#include "tests/fixtures/ConsoleDatabase.h"
#include "tests/fixtures/WaitForEvents.h"

namespace {

using namespace harlune;
using bench::Clock;

constexpr int kHeartbeatJobType = 13;
constexpr int kLookupSeconds = 5;
constexpr double kIntervalSeconds = 60;
// A job's next run is counted from its answer and found by the one-second run tick: an agent
// that answers at once is asked every 61 s.
constexpr double kUndisturbedSeconds = kIntervalSeconds + 1;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Every stored answer as its job row is redrawn, with the time its command was sent (from the
// log's "sent" lines, by job name).
class TAnswerView : public testing::RecordingView {
 public:
  struct TAnswer {
    int32_t JobId = 0;
    Clock::time_point At;
    Clock::time_point SentAt;
    bool Success = false;
  };
  std::vector<TAnswer> Answers;
  std::map<std::string, Clock::time_point> SentAt;

  void AddJobsToListView(const model::THLJob& job) override {
    auto [last, fresh] = LastRun.emplace(job.Id, job.LastRunTime);
    if (!fresh && last->second == job.LastRunTime) return;  // redrawn without a new answer
    last->second = job.LastRunTime;
    Answers.push_back({job.Id, Clock::now(), SentAt[job.Name], job.LastResultSuccess});
  }

 private:
  std::map<int32_t, model::TDateTime> LastRun;
};

struct TJobGroup {
  std::vector<std::string> Agents;  // one job each
  std::set<int32_t> JobIds;
  // The first word of the jobs' names: the console sends a round's jobs in the order of their names.
  std::string JobName = "heartbeat";
};

class TConsoleRun {
 public:
  explicit TConsoleRun(std::vector<TJobGroup*> groups) {
    auto db = Console.NewDatabaseWithAdmin();
    std::set<std::string> agents;
    std::vector<std::pair<TJobGroup*, std::string>> names;
    int n = 0;
    for (TJobGroup* group : groups) {
      for (const std::string& name : group->Agents) {
        if (agents.insert(name).second) {
          model::THLAgent agent;
          agent.AgentName = name;
          db->AddAgent(agent);
        }
        model::THLJob job;
        job.Name = group->JobName + " " + std::to_string(++n) + " of " + name;
        job.JobType = kHeartbeatJobType;
        job.Agent = name;
        job.Selected = true;
        job.RunEveryDurationType = 0;
        job.RunEveryXMinutes = 1;
        db->AddJob(job);
        names.emplace_back(group, job.Name);
      }
    }
    db->LoadJobs();
    for (const auto& [group, name] : names) group->JobIds.insert(db->GetJobIdByName(name));
    db.reset();
    core::TAdminCoreOptions options;
    options.ThisComputerName = "BENCHPC";
    options.ListenerAddress = "127.0.0.1";
    options.ListenerPort = "0";
    Core = std::make_unique<core::TAdminCore>(Prompts, View, options);
    QObject::connect(&Core->LogList(), &core::TLogList::NewestLineAdded, [this](int row) {
      const core::TLogLine& line = Core->LogList().Line(row);
      if (line.ImageIndex == core::JobLineImage(core::kLogSent, kHeartbeatJobType, true))
        View.SentAt[line.Text] = Clock::now();
      else if (OtherLines.size() < kMaxOtherLines && !View.SentAt.contains(line.Text))
        OtherLines.push_back({Clock::now(), line.Text});
    });
    Started = Clock::now();
    Core->FormActivate();
  }

  template <typename Until>
  void RunUntil(Until until) {
    while (!until()) {
      harlune::testing::WaitForEvents(std::chrono::milliseconds(50));
      SampleResources();
    }
  }
  void RunFor(Clock::duration d) {
    const Clock::time_point end = Clock::now() + d;
    RunUntil([&] { return Clock::now() >= end; });
  }
  // Seconds from the close request until the closing has ended.
  double CloseSeconds() {
    const Clock::time_point start = Clock::now();
    Core->Close();
    RunUntil([&] { return Core->CloseCompleted(); });
    return Seconds(Clock::now() - start);
  }

  testing::ConsoleDatabase Console;
  testing::ScriptedPrompts Prompts;
  TAnswerView View;
  std::unique_ptr<core::TAdminCore> Core;
  Clock::time_point Started;
  // The log's lines but for the sends and answers (named by their jobs), with when they came.
  static constexpr std::size_t kMaxOtherLines = 40;
  std::vector<std::pair<Clock::time_point, std::string>> OtherLines;
  void PrintOtherLines() const {
    for (const auto& [at, text] : OtherLines) std::printf("    log at %.1f s: %s\n", Seconds(at - Started), text.c_str());
  }
  // The most the process had at once, sampled once a second.
  long MaxThreads = 0;
  long MaxResidentKb = 0;

 private:
  void SampleResources() {
    if (Clock::now() < NextSample) return;
    NextSample = Clock::now() + std::chrono::seconds(1);
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("Threads:", 0) == 0) MaxThreads = std::max(MaxThreads, std::stol(line.substr(8)));
      if (line.rfind("VmRSS:", 0) == 0) MaxResidentKb = std::max(MaxResidentKb, std::stol(line.substr(6)));
    }
  }
  Clock::time_point NextSample;
};

std::string Spread(std::vector<double> values, const char* unit) {
  if (values.empty()) return "none";
  char text[160];
  std::snprintf(text, sizeof text, "median %.1f%s [min %.1f .. max %.1f]", bench::Percentile(values, 0.5), unit,
                bench::Percentile(values, 0.0), bench::Percentile(values, 1.0));
  return text;
}

void PrintRealAgent(const TAnswerView& view, const TJobGroup& group, const char* label, double minutes) {
  std::map<int32_t, std::vector<Clock::time_point>> successes;
  int failed = 0;
  for (const auto& answer : view.Answers) {
    if (!group.JobIds.contains(answer.JobId)) continue;
    if (answer.Success)
      successes[answer.JobId].push_back(answer.At);
    else
      ++failed;
  }
  std::vector<double> perJob, intervals;
  for (int32_t id : group.JobIds) {
    const auto& times = successes[id];
    perJob.push_back(static_cast<double>(times.size()));
    for (std::size_t i = 1; i < times.size(); ++i) intervals.push_back(Seconds(times[i] - times[i - 1]));
  }
  std::printf("  %s: answers per job %s, bound %.1f; failed heartbeats stored %d\n", label, Spread(perJob, "").c_str(),
              minutes * 60 / kUndisturbedSeconds + 1, failed);
  std::printf("  %s: time between a job's answers %s, bound %.0f s\n", label, Spread(intervals, " s").c_str(),
              kUndisturbedSeconds);
}

std::vector<std::string> SlowNames(int count) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) names.push_back("PC" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  return names;
}

void RunNames(const std::string& agentProgram, const bench::TCpuPlan& cpus, int slowNames, const std::string& realHost,
              int realJobs, double minutes) {
  bench::TAgentProgram agent(agentProgram, cpus.Server, false);
  TJobGroup slow{SlowNames(slowNames), {}};
  TJobGroup real{std::vector<std::string>(static_cast<std::size_t>(realJobs), realHost), {}};
  TConsoleRun run({&slow, &real});
  run.RunFor(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(minutes * 60)));
  std::printf("%d names whose lookups get no answer (%d s each) beside %d job(s) of the real agent at %s, %.0f min\n",
              slowNames, kLookupSeconds, realJobs, realHost.c_str(), minutes);
  PrintRealAgent(run.View, real, realHost.c_str(), minutes);
  std::vector<double> ended;
  for (const auto& answer : run.View.Answers)
    if (slow.JobIds.contains(answer.JobId)) ended.push_back(Seconds(answer.At - answer.SentAt));
  std::printf("  slow names: %zu sends ended (failed heartbeats stored), send to end %s\n", ended.size(),
              Spread(ended, " s").c_str());
  std::fflush(stdout);
  std::printf("  closing: %.2f s\n\n", run.CloseSeconds());
  std::fflush(stdout);
}

void RunDrop(const std::string& agentProgram, const bench::TCpuPlan& cpus, int outageSeconds) {
  bench::TAgentProgram agent(agentProgram, cpus.Server, true);
  TJobGroup jobs{std::vector<std::string>(5, bench::TAgentProgram::kAgentAddress), {}};
  TConsoleRun run({&jobs});
  const auto everyJobAnsweredSince = [&](Clock::time_point since) {
    std::set<int32_t> answered;
    for (const auto& answer : run.View.Answers)
      if (answer.Success && answer.SentAt >= since) answered.insert(answer.JobId);
    return answered.size() == jobs.JobIds.size();
  };
  // Two rounds answered first, so the connection has been used and idle as it is on a LAN; the
  // traffic is lost from just before the next round, whose requests then wait longest on the
  // kernel's retransmissions.
  run.RunFor(std::chrono::seconds(65));
  Clock::time_point lastAnswer = run.Started;
  for (const auto& answer : run.View.Answers) lastAnswer = std::max(lastAnswer, answer.At);
  run.RunUntil([&] { return Clock::now() >= lastAnswer + std::chrono::milliseconds(59500); });
  const std::size_t answeredBefore = run.View.Answers.size();
  agent.DropTraffic();
  const Clock::time_point dropped = Clock::now();
  run.RunFor(std::chrono::seconds(outageSeconds));
  const long unsent = agent.UnsentBytes();
  agent.RestoreTraffic();
  const Clock::time_point restored = Clock::now();
  const Clock::time_point giveUp = restored + std::chrono::seconds(180);
  run.RunUntil([&] {
    if (Clock::now() >= giveUp) return true;
    std::set<int32_t> answered;
    for (const auto& answer : run.View.Answers)
      if (answer.Success && answer.At >= restored) answered.insert(answer.JobId);
    return answered.size() == jobs.JobIds.size() && everyJobAnsweredSince(restored);
  });
  run.RunFor(std::chrono::seconds(5));
  std::map<int32_t, double> firstAfter;
  int failedDuring = 0, failedAfter = 0, answeredDuring = 0;
  for (std::size_t i = answeredBefore; i < run.View.Answers.size(); ++i) {
    const auto& answer = run.View.Answers[i];
    if (answer.Success && answer.At >= restored && !firstAfter.contains(answer.JobId))
      firstAfter[answer.JobId] = Seconds(answer.At - restored);
    if (answer.Success && answer.At < restored) ++answeredDuring;
    if (!answer.Success) (answer.SentAt >= restored ? failedAfter : failedDuring)++;
  }
  double first = -1, every = 0;
  for (const auto& [id, s] : firstAfter) {
    first = first < 0 ? s : std::min(first, s);
    every = std::max(every, s);
  }
  std::printf("silent drop of %d s: 5 one-minute heartbeat jobs of the real agent at %s (its own namespace, veth)\n",
              outageSeconds, bench::TAgentProgram::kAgentAddress);
  std::printf("  the console's unsent bytes to the agent when the network came back: %ld\n", unsent);
  if (firstAfter.size() == jobs.JobIds.size())
    std::printf("  after the restore: first answer %.1f s, every job answered again within %.1f s (bound %.0f s)\n",
                first, every, kIntervalSeconds + 5);
  else
    std::printf("  after the restore: %zu of %zu jobs answered within 180 s (first %.1f s)\n", firstAfter.size(),
                jobs.JobIds.size(), first);
  std::printf(
      "  failed heartbeats stored: %d for sends before the restore, %d for sends after it (%d answered "
      "during the outage, %.0f s)\n",
      failedDuring, failedAfter, answeredDuring, Seconds(restored - dropped));
  std::fflush(stdout);
  std::printf("  closing: %.2f s\n\n", run.CloseSeconds());
  std::fflush(stdout);
}

// The agent in its own namespace under a name whose first address nobody has.
void RunDeadFirst(const std::string& agentProgram, const bench::TCpuPlan& cpus, double minutes) {
  bench::TAgentProgram agent(agentProgram, cpus.Server, true);
  bench::TAgentProgram::SilenceAddress(bench::TAgentProgram::kNobodysAddress);
  bench::TNameService names(1, kLookupSeconds, 1,
                            std::string(bench::TAgentProgram::kNobodysAddress) + " PCTWO\n" +
                                bench::TAgentProgram::kAgentAddress + " PCTWO\n");
  TJobGroup jobs{std::vector<std::string>(5, "PCTWO"), {}};
  TConsoleRun run({&jobs});
  run.RunFor(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(minutes * 60)));
  std::printf("5 jobs of the real agent named PCTWO, whose first address %s nobody has (then %s), %.0f min\n",
              bench::TAgentProgram::kNobodysAddress, bench::TAgentProgram::kAgentAddress, minutes);
  PrintRealAgent(run.View, jobs, "PCTWO", minutes);
  std::fflush(stdout);
  std::printf("  closing: %.2f s\n\n", run.CloseSeconds());
  std::fflush(stdout);
}

// The agent in its own namespace, percent of the packets each way lost for the whole run.
void RunLoss(const std::string& agentProgram, const bench::TCpuPlan& cpus, int percent, double minutes) {
  bench::TAgentProgram agent(agentProgram, cpus.Server, true);
  agent.LoseTraffic(percent);
  TJobGroup jobs{std::vector<std::string>(5, bench::TAgentProgram::kAgentAddress), {}};
  TConsoleRun run({&jobs});
  run.RunFor(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(minutes * 60)));
  agent.KeepTraffic();
  std::printf("%d %% of the packets to and from the agent at %s lost, 5 jobs, %.0f min\n", percent,
              bench::TAgentProgram::kAgentAddress, minutes);
  PrintRealAgent(run.View, jobs, bench::TAgentProgram::kAgentAddress, minutes);
  run.PrintOtherLines();
  std::fflush(stdout);
  std::printf("  closing: %.2f s\n\n", run.CloseSeconds());
  std::fflush(stdout);
}

// Two name servers that never answer, hanging names beside names of the agent in the hosts file.
void RunHangingNames(const std::string& agentProgram, const bench::TCpuPlan& cpus, int hanging, double minutes) {
  bench::TAgentProgram agent(agentProgram, cpus.Server, false);
  bench::TNameService names(2, kLookupSeconds, 2, "127.0.0.1 PC1\n127.0.0.1 PC2\n");
  std::vector<std::string> slowNames;
  for (int i = 1; i <= hanging; ++i) slowNames.push_back("HANG" + std::to_string(i));
  TJobGroup slow{slowNames, {}};
  TJobGroup listed{{"PC1", "PC2"}, {}, "listed"};  // sent after the hanging names
  TConsoleRun run({&slow, &listed});
  run.RunFor(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(minutes * 60)));
  std::printf("two name servers that never answer (5 s x 2 tries each), %d names hanging on them, beside PC1 and PC2 "
              "from the hosts file, %.0f min\n",
              hanging, minutes);
  PrintRealAgent(run.View, listed, "PC1, PC2", minutes);
  std::printf("  threads at most %ld, resident memory at most %.1f MB\n", run.MaxThreads, run.MaxResidentKb / 1024.0);
  std::fflush(stdout);
  std::printf("  closing: %.2f s\n\n", run.CloseSeconds());
  std::fflush(stdout);
}

int Run(int argc, char** argv) {
  std::string agentProgram =
      (std::filesystem::canonical("/proc/self/exe").parent_path() / "../../agent/HarluneAgent").lexically_normal();
  double minutes = 4;
  double lossMinutes = 12;
  std::vector<std::string> phases;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--agent" && i + 1 < argc)
      agentProgram = argv[++i];
    else if (arg == "--minutes" && i + 1 < argc)
      minutes = std::stod(argv[++i]);
    else if (arg == "--loss-minutes" && i + 1 < argc)
      lossMinutes = std::stod(argv[++i]);
    else
      phases.push_back(arg);
  }
  if (phases.empty())
    phases = {"names50", "names3", "drop60", "drop240", "deadfirst", "loss40", "dns20", "dns100"};
  bench::EnterPrivateLan(kLookupSeconds);
  const bench::TCpuPlan cpus = bench::PlanCpus();
  bench::PinCurrentThread(cpus.Client);
  std::printf("console core (embedded engine) on %s, the agent program %s on %s\n\n",
              bench::DescribeCpus(cpus.Client).c_str(), agentProgram.c_str(), bench::DescribeCpus(cpus.Server).c_str());
  std::fflush(stdout);
  QCoreApplication app(argc, argv);
  for (const std::string& phase : phases) {
    if (phase == "names50")
      RunNames(agentProgram, cpus, 50, "127.0.0.1", 5, minutes);
    else if (phase == "names3")
      RunNames(agentProgram, cpus, 3, "localhost", 1, minutes);
    else if (phase == "drop60")
      RunDrop(agentProgram, cpus, 60);
    else if (phase == "drop240")
      RunDrop(agentProgram, cpus, 240);
    else if (phase == "deadfirst")
      RunDeadFirst(agentProgram, cpus, minutes);
    else if (phase == "loss40")
      RunLoss(agentProgram, cpus, 40, lossMinutes);
    else if (phase == "dns20")
      RunHangingNames(agentProgram, cpus, 20, minutes);
    else if (phase == "dns100")
      RunHangingNames(agentProgram, cpus, 100, minutes);
    else
      throw std::runtime_error("unknown phase " + phase);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return harlune::bench::RunReportingFailure("lan_faults_bench", [&] { return Run(argc, argv); });
}
