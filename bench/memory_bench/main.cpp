// The console's memory under a long load: the master console core with its real pacing sends 300
// jobs of every type an agent answers to 5 agent daemons (the agent's own command table, on
// addresses of their own on loopback, in a child process on CPUs of their own) and one job of
// each type to a sixth agent that is down (its address refuses the connection), stores the
// answers in the embedded database and draws the selected job's charts through the chart loader,
// as the window does; with --window the real main window (offscreen) does all that. The jobs run
// every few seconds, so a few minutes give as many answers as an hour or more of jobs at their
// usual intervals; the figures are counted per answer stored.
//
// Per phase it prints, at intervals of answers, the resident set split by what backs it, the C
// library's heap, the engine's own memory for the database and its page buffers, and at the end
// the slope of each over the last share of the answers, as KB per 10,000 answers and as MB an
// hour of the reference load (300 jobs on 5 agents, 36,034 answers in 35 minutes).
//
//   memory_bench [--long] [--answers N] [--interval SECONDS] [--forced] [--window] [BUFFERS ...]
//
// BUFFERS are the page buffers of the phases' databases (gfix -buffers; 0 leaves the engine's
// default); by default two phases, 0 and 128. --answers sets the answers of each phase (default
// 8,000); --long makes it 185,400, three hours of the reference load. The slopes are those of
// the last hour of the reference load, or of the last half of a shorter run. --interval sets the
// jobs' interval (default 2 s). The bench's databases use buffered writes (gfix -write async), so
// the disk's commit rate bounds nothing; --forced keeps the forced writes of a new database.

#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "agent/HarluneAgentDaemon.h"
#include "bench/BenchSupport.h"
#include "bench/common/ChildProcess.h"
#include "bench/common/CpuPinning.h"
#include "bench/db_bench/RawClient.h"
#include "bench/memory_bench/AllTypeJobs.h"
#include "bench/memory_bench/LoadedConsole.h"
#include "bench/memory_bench/MemoryFigures.h"
#include "tests/checks/TinyHttpServer.h"
#include "tests/fixtures/ConsoleDatabase.h"
#include "tests/fixtures/TempFolder.h"
#include "tests/fixtures/WaitForEvents.h"

namespace {

using namespace harlune;
using bench::Clock;

constexpr int kAgents = 5;
constexpr int kJobs = 300;
// The reference load: 300 jobs on 5 agents gave 36,034 answers in 35 minutes.
constexpr double kReferenceAnswersPerHour = 36034.0 / 35.0 * 60.0;
constexpr int kLongAnswers = 185'400;  // three hours of the reference load
constexpr int kDefaultAnswers = 8'000;
constexpr int kPrintedRows = 12;
constexpr auto kSampleEvery = std::chrono::seconds(2);
constexpr const char* kStoredRowsSql = "SELECT GEN_ID(GEN_HLRESULTS_ID, 0) FROM RDB$DATABASE";

std::string AgentAddress(int index) { return "127.0.0." + std::to_string(index + 1); }

struct TOptions {
  int Answers = kDefaultAnswers;
  int IntervalSeconds = 2;
  bool Forced = false;
  bool Window = false;
  std::vector<int> Buffers;
};

struct TSample {
  double Seconds = 0;
  int Answers = 0;
  bench::TResidentSplit Resident;
  std::size_t PageCacheBytes = 0;  // resident
  bench::THeapFigures Heap;
  int64_t EngineBytes = 0;  // the engine's own count for the database
  int64_t DatabasePages = 0;
  int LogLines = 0;
};

double Mb(double kb) { return kb / 1024.0; }

// Least-squares slope of value over answers, of the samples from the first with at least `from`
// answers on; KB per answer.
double SlopePerAnswer(const std::vector<TSample>& samples, int from, double (*value)(const TSample&)) {
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const TSample& s : samples) {
    if (s.Answers < from) continue;
    const double x = s.Answers, y = value(s);
    n += 1;
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  const double d = n * sxx - sx * sx;
  return n < 2 || d == 0 ? 0 : (n * sxy - sx * sy) / d;
}

double RssKb(const TSample& s) { return static_cast<double>(s.Resident.TotalKb); }
double PageCacheKb(const TSample& s) { return static_cast<double>(s.PageCacheBytes) / 1024.0; }
double BesidePageCacheKb(const TSample& s) { return RssKb(s) - PageCacheKb(s); }
double AnonymousKb(const TSample& s) { return static_cast<double>(s.Resident.AnonymousKb) - PageCacheKb(s); }
double HeapInUseKb(const TSample& s) { return static_cast<double>(s.Heap.InUseBytes) / 1024.0; }
double HeapArenaKb(const TSample& s) { return static_cast<double>(s.Heap.ArenaBytes) / 1024.0; }
double EngineKb(const TSample& s) { return static_cast<double>(s.EngineBytes) / 1024.0; }

void PrintSample(const TSample& s, int64_t pageSize) {
  std::printf("  %6.0f s %7d  %6.1f  %6.1f  %6.1f  %5.1f  %6.1f   %6.1f  %6.1f    %6.1f  %6.1f  %4d\n", s.Seconds,
              s.Answers, Mb(RssKb(s)), Mb(PageCacheKb(s)), Mb(AnonymousKb(s)),
              Mb(static_cast<double>(s.Resident.EngineFilesKb)), Mb(static_cast<double>(s.Resident.OtherFilesKb)),
              Mb(HeapInUseKb(s)), Mb(HeapArenaKb(s)), Mb(EngineKb(s)),
              static_cast<double>(s.DatabasePages * pageSize) / 1024.0 / 1024.0, s.LogLines);
}

void PrintSlope(const char* what, const std::vector<TSample>& samples, int from, double (*value)(const TSample&)) {
  const double perAnswer = SlopePerAnswer(samples, from, value);
  std::printf("  %-34s %+8.1f KB per 10,000 answers  %+7.2f MB an hour of the reference load\n", what,
              perAnswer * 10000.0, perAnswer * kReferenceAnswersPerHour / 1024.0);
}

void RunPhase(const TOptions& options, int buffers, const std::string& agentPort, const bench::TJobTargets& targets) {
  testing::ConsoleDatabase database;
  int32_t chartJobId = -1;
  {
    auto db = database.NewDatabaseWithAdmin();
    std::vector<std::string> agents = targets.Agents;
    agents.push_back(targets.DownAgent);
    for (const std::string& name : agents) {
      model::THLAgent agent;
      agent.AgentName = name;
      db->AddAgent(agent);
    }
    const int32_t firstJob = bench::AddAllTypeJobs(*db, targets, kJobs, options.IntervalSeconds);
    chartJobId = firstJob + 4;  // the first disk space job, as a selected job with charts
  }
  const std::string file = database.Folder().Location() + "HARLUNE.FDB";
  if (!options.Forced && std::system(("gfix -write async " + file + " >/dev/null 2>&1").c_str()) != 0)
    throw std::runtime_error("gfix -write async failed");
  if (buffers > 0 &&
      std::system(("gfix -buffers " + std::to_string(buffers) + " " + file + " >/dev/null 2>&1").c_str()) != 0)
    throw std::runtime_error("gfix -buffers failed");
  const char* lockFolder = std::getenv("FIREBIRD_LOCK");

  core::TAdminCoreOptions coreOptions;
  coreOptions.ThisComputerName = "BENCHPC";
  coreOptions.ListenerAddress = "127.0.0.1";
  coreOptions.ListenerPort = "0";
  coreOptions.AgentPort = agentPort;  // the console's real pacing stays
  // The first attachment maps the page buffers; this one stays for the engine's own figures and
  // the rows stored.
  const std::vector<bench::TAddressRange> beforeAttach = bench::AnonymousRanges();
  bench::RawClient engine(file);
  const std::vector<bench::TAddressRange> afterAttach = bench::AnonymousRanges();
  const int64_t pageSize = engine.DatabaseInfo(isc_info_page_size);
  const int64_t pageBuffers = engine.DatabaseInfo(isc_info_num_buffers);
  const bench::TPageCacheBlock pageCache(beforeAttach, afterAttach, static_cast<std::size_t>(pageBuffers * pageSize));
  auto storedRows = [&] { return static_cast<int>(engine.FetchIntegers(kStoredRowsSql).front()); };

  std::vector<TSample> samples;
  samples.reserve(static_cast<std::size_t>(options.Answers) / 10 + 1000);  // the bench's own heap stays put
  const Clock::time_point start = Clock::now();
  std::unique_ptr<bench::TLoadedConsole> console;
  auto sample = [&] {
    TSample s;
    s.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
    s.Answers = storedRows();
    s.Resident = bench::ReadResidentSplit(lockFolder != nullptr ? lockFolder : "");
    s.PageCacheBytes = pageCache.ResidentBytes();
    s.Heap = bench::ReadHeapFigures();
    s.EngineBytes = engine.DatabaseInfo(isc_info_current_memory);
    s.DatabasePages = engine.DatabaseInfo(isc_info_allocation);
    s.LogLines = console ? console->Core().LogList().Count() : 0;
    samples.push_back(s);
    return s;
  };
  std::printf(
      "%s, %d jobs of %zu types on %d agents and one of each type on an agent that is down, every %d s, %s "
      "writes; %lld page buffers of %lld bytes (%s), mapped in a block of %.1f MB\n",
      options.Window ? "main window" : "console core", kJobs, bench::AnsweredJobTypes().size(), kAgents,
      options.IntervalSeconds, options.Forced ? "forced" : "buffered", static_cast<long long>(pageBuffers),
      static_cast<long long>(pageSize), buffers > 0 ? "gfix -buffers" : "the engine's default",
      static_cast<double>(pageCache.Bytes()) / 1024.0 / 1024.0);
  std::printf("  %8s %7s  %6s  %6s  %6s  %5s  %6s   %6s  %6s    %6s  %6s  %4s\n", "time", "answers", "RSS", "page",
              "other", "locks", "files", "heap", "heap", "engine", "db", "log");
  std::printf("  %8s %7s  %6s  %6s  %6s  %5s  %6s   %6s  %6s    %6s  %6s  %4s\n", "", "stored", "", "cache", "anon", "",
              "", "in use", "arenas", "count", "file", "rows");
  const TSample before = sample();
  PrintSample(before, pageSize);
  console = options.Window ? bench::StartWindowConsole(coreOptions) : bench::StartCoreConsole(coreOptions);
  console->Core().SelectJob(chartJobId);

  int nextPrint = options.Answers / kPrintedRows;
  Clock::time_point nextSample = Clock::now() + kSampleEvery;
  for (;;) {
    harlune::testing::WaitForEvents(std::chrono::milliseconds(50));
    if (const std::string failure = console->Failure(); !failure.empty())
      throw std::runtime_error("the chart loader failed: " + failure);
    if (Clock::now() < nextSample) continue;
    nextSample += kSampleEvery;
    const TSample s = sample();
    if (s.Answers >= options.Answers) break;
    if (s.Answers >= nextPrint) {
      PrintSample(s, pageSize);
      nextPrint += options.Answers / kPrintedRows;
    }
    std::fflush(stdout);
  }
  const TSample end = sample();
  const double seconds = end.Seconds;
  // The last hour of the reference load, or the last half of a shorter run.
  const int from = std::max(options.Answers / 2, options.Answers - static_cast<int>(kReferenceAnswersPerHour));
  std::printf("  slopes over the answers from %d on (%.2f hours of the reference load, %zu samples in all):\n", from,
              (options.Answers - from) / kReferenceAnswersPerHour, samples.size());
  PrintSlope("resident set", samples, from, RssKb);
  PrintSlope("the engine's page cache", samples, from, PageCacheKb);
  PrintSlope("resident set beside the page cache", samples, from, BesidePageCacheKb);
  PrintSlope("other anonymous memory", samples, from, AnonymousKb);
  PrintSlope("heap in use", samples, from, HeapInUseKb);
  PrintSlope("heap arenas", samples, from, HeapArenaKb);
  PrintSlope("engine's own count", samples, from, EngineKb);
  std::printf("  answers per second %.1f (%.2f hours of the reference load); log rows %d\n", end.Answers / seconds,
              end.Answers / kReferenceAnswersPerHour, end.LogLines);
  std::fflush(stdout);

  console->Close();
  console.reset();
  const std::vector<int64_t> types = engine.FetchIntegers("SELECT JobType FROM HLResults GROUP BY 1 ORDER BY 1");
  const std::vector<int64_t> counts =
      engine.FetchIntegers("SELECT COUNT(*) FROM HLResults GROUP BY JobType ORDER BY JobType");
  std::printf("  result rows stored: %zu; by job type:", engine.FetchAll("SELECT Id FROM HLResults"));
  for (std::size_t i = 0; i < types.size() && i < counts.size(); ++i)
    std::printf(" %lld:%lld", static_cast<long long>(types[i]), static_cast<long long>(counts[i]));
  std::printf("\n\n");
  std::fflush(stdout);
}

TOptions ParseOptions(int argc, char** argv) {
  TOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--long") {
      options.Answers = kLongAnswers;
    } else if (arg == "--answers" && i + 1 < argc) {
      options.Answers = std::stoi(argv[++i]);
    } else if (arg == "--interval" && i + 1 < argc) {
      options.IntervalSeconds = std::stoi(argv[++i]);
    } else if (arg == "--forced") {
      options.Forced = true;
    } else if (arg == "--window") {
      options.Window = true;
    } else {
      options.Buffers.push_back(std::stoi(arg));
    }
  }
  if (options.Buffers.empty()) options.Buffers = {0, 128};
  if (options.Answers < kPrintedRows || options.IntervalSeconds < 1) throw std::runtime_error("bad arguments");
  return options;
}

int Run(int argc, char** argv) {
  const TOptions options = ParseOptions(argc, argv);
  // The checks' targets, made before the agents' process is forked.
  testing::TempFolder targetFolder;
  bench::TJobTargets targets;
  for (int a = 0; a < kAgents; ++a) targets.Agents.push_back(AgentAddress(a));
  targets.DownAgent = AgentAddress(kAgents);  // no daemon listens there
  targets.PresentFile = (targetFolder / "present.txt").string();
  targets.MissingFile = (targetFolder / "missing.txt").string();
  targets.Folder = (targetFolder / "tree").string();
  std::filesystem::create_directory(targets.Folder);
  for (int i = 0; i < 20; ++i) std::ofstream(targets.Folder + "/" + std::to_string(i)) << std::string(1000, 'x');
  std::ofstream(targets.PresentFile) << std::string(100000, 'x');
  targets.Process = "memory_bench";

  const bench::TCpuPlan cpus = bench::PlanCpus();
  testing::TempFolder agentFolder;
  std::vector<std::unique_ptr<agent::THarluneAgentDaemon>> daemons;
  std::unique_ptr<testing::TinyHttpServer> web;
  const bench::TChildProcess agentProcess(
      cpus.Server,
      [&] {
        setenv("STATE_DIRECTORY", agentFolder.path().c_str(), 1);
        web = std::make_unique<testing::TinyHttpServer>();
        std::string port = "0";
        for (int a = 0; a < kAgents; ++a) {
          daemons.push_back(std::make_unique<agent::THarluneAgentDaemon>(AgentAddress(a), port));
          if (!daemons.back()->DataModuleStart())
            throw std::runtime_error("agent " + AgentAddress(a) + " did not start");
          port = std::to_string(daemons.front()->ListeningPort());
        }
        return port + " " + web->Url("/200");
      },
      [&] {
        for (auto& daemon : daemons) daemon->DataModuleStop();
        web.reset();
      });
  std::istringstream ready(agentProcess.ReadyLine());
  std::string agentPort;
  ready >> agentPort >> targets.Website;
  bench::PinCurrentThread(cpus.Client);
  std::printf("console (with the embedded engine) on %s, %d agent daemons on %s, port %s, web server %s\n\n",
              bench::DescribeCpus(cpus.Client).c_str(), kAgents, bench::DescribeCpus(cpus.Server).c_str(),
              agentPort.c_str(), targets.Website.c_str());
  std::fflush(stdout);

  std::unique_ptr<QCoreApplication> app;
  if (options.Window) {
    app = std::make_unique<QApplication>(argc, argv);
  } else {
    app = std::make_unique<QCoreApplication>(argc, argv);
  }
  for (int buffers : options.Buffers) RunPhase(options, buffers, agentPort, targets);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return harlune::bench::RunReportingFailure("memory_bench", [&] { return Run(argc, argv); });
}
