/*
 * Measures a website job sent to a local HTTP server that, per the printed heading, takes the
 * request and never answers, with a bare curl fetch of the same address as the floor. Each round
 * starts curl and the job send together, pumps the Qt event loop until the job row has been
 * redrawn and the job no longer counts as running, then waits for curl to end. Only rounds that
 * stored a result feed the spreads of send time, curl time and their ratio. The core is then
 * closed and rebuilt against a port nobody listens on, and one more send must store nothing. The
 * database holds one agent and one job, so index 0 of the job list is always that job.
 */
#include "bench/core_bench/HangingWebsite.h"

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <vector>

#include "agent/WebsiteCheck.h"
#include "bench/BenchSupport.h"
#include "bench/common/RoundTable.h"
#include "console/core/AdminCore.h"
#include "tests/checks/TinyHttpServer.h"
#include "tests/fixtures/AdminCoreDoubles.h"
#include "tests/fixtures/ConsoleDatabase.h"
#include "tests/fixtures/WaitForEvents.h"

// Declared so posix_spawnp can hand this process's environment to curl.
extern char** environ;

namespace harlune::bench {

namespace {

constexpr int32_t kWebsiteJobType = 12;
constexpr const char* kAgentName = "BENCHPC";
constexpr auto kLongestWait = std::chrono::seconds(100);  // well past the job time-out and any website limit

// The floor: curl in a process of its own, fetching the address with the agent's limit.
class TBareFetch {
 public:
  TBareFetch(const std::string& url, std::chrono::milliseconds limit) {
    // --max-time takes seconds, so the limit in milliseconds becomes a decimal: a 15000 ms limit
    // gives "15.000000".
    std::vector<std::string> args{"curl", "--silent", "--output", "/dev/null", "--max-time",
                                  std::to_string(static_cast<double>(limit.count()) / 1000.0), url};
    std::vector<char*> argv;
    // argv points into the strings of args, which must outlive the spawn below.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Taken before the spawn, so the floor includes curl's start-up just as the send's time
    // includes everything after the send.
    Start = Clock::now();
    // A throw here ends construction, so the destructor never runs with Pid still -1.
    if (::posix_spawnp(&Pid, "curl", nullptr, nullptr, argv.data(), environ) != 0)
      throw std::runtime_error("curl cannot be started");
  }
  ~TBareFetch() {
    // Once curl has been seen ending it is already reaped; otherwise it is killed and reaped so no
    // child outlives the object.
    if (Took) return;
    ::kill(Pid, SIGKILL);
    ::waitpid(Pid, nullptr, 0);
  }
  TBareFetch(const TBareFetch&) = delete;
  TBareFetch& operator=(const TBareFetch&) = delete;

  // The time curl took, once it has ended.
  std::optional<double> TookMs() {
    // Polls without blocking; after the reap, Took is set and waitpid is never called again for
    // that pid. The time is taken at the poll, so it can run late by up to the caller's poll
    // interval.
    if (!Took && ::waitpid(Pid, nullptr, WNOHANG) == Pid) Took = Ms(Clock::now() - Start);
    return Took;
  }

 private:
  pid_t Pid = -1;
  Clock::time_point Start;
  std::optional<double> Took;
};

// A port of 127.0.0.1 that nothing listens on.
std::string ClosedPort() {
  // Binding to port 0 lets the kernel pick a free loopback port, read back by getsockname; the
  // socket never listens and is closed before the port is returned.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("no free port");
  ::close(probe);
  return std::to_string(ntohs(address.sin_port));
}

core::TAdminCoreOptions ConsoleOptions(const std::string& agentPort) {
  core::TAdminCoreOptions options;
  options.ThisComputerName = kAgentName;
  options.AgentPort = agentPort;
  options.ListenerAddress = "127.0.0.1";
  options.ListenerPort = "0";
  options.Pacing = std::chrono::milliseconds(0);
  options.ClosingPoll = std::chrono::milliseconds(1);
  return options;
}

// Compared before and after a send to tell whether that send stored a row.
int StoredResults(model::TDBInterface& db) {
  int count = 0;
  db.RunRead("SELECT COUNT(*) FROM HLResults", {},
             [&](const database::Query& query) { count = query.Field(0).AsInt32(); });
  return count;
}

struct TSend {
  double HandledMs = 0;  // from the send to the handling of its answer (or of its time-out)
  bool Handled = false;
  bool Stored = false;
};

// Sends the website job now and waits until its answer (or its time-out) has been handled.
TSend SendWebsiteJob(core::TAdminCore& core, testing::RecordingView& view) {
  model::THLJob& job = core.Database().JobList.GetItem(0);
  job.Selected = true;
  // 1/1440 of a unit before now, so the next RunDueJobs finds the job due.
  job.NextRunTime = model::Now() - 1.0 / (24 * 60);
  const int before = StoredResults(core.Database());
  std::optional<Clock::time_point> redrawn;
  // Each redraw overwrites the time, so the handled time is the last redraw seen when the loop's
  // check passes.
  view.OnJobRow = [&](const model::THLJob&) { redrawn = Clock::now(); };
  const auto start = Clock::now();
  core.RunDueJobs();
  TSend send;
  // Polls in 20 ms slices; if the limit passes, Handled stays false and HandledMs stays 0.
  while (Clock::now() - start < kLongestWait) {
    harlune::testing::WaitForEvents(std::chrono::milliseconds(20));
    // Both are required: the send counts as handled only once a redraw has happened and the job is
    // no longer marked running.
    if (redrawn && core.Database().JobList.GetItem(0).Running == 0) {
      send.Handled = true;
      send.HandledMs = Ms(*redrawn - start);
      break;
    }
  }
  // The hook captures this call's locals by reference, so it must not survive the return.
  view.OnJobRow = nullptr;
  // The job is selected only during a send, so no other pass picks it up between rounds.
  core.Database().JobList.GetItem(0).Selected = false;
  send.Stored = StoredResults(core.Database()) > before;
  return send;
}

void Close(core::TAdminCore& core) {
  core.Close();
  // No time limit: this waits as long as the close takes.
  while (!core.CloseCompleted())
    harlune::testing::WaitForEvents(std::chrono::milliseconds(20));
}

}  // namespace

void HangingWebsite(const std::string& agentPort, int rounds) {
  testing::TinyHttpServer server;
  const std::string url = server.Url("/silent");
  testing::ConsoleDatabase console;
  {
    // The database object lives only in this block and is gone before the core is built.
    auto db = console.NewDatabaseWithAdmin();
    model::THLAgent agent;
    agent.AgentName = kAgentName;
    db->AddAgent(agent);
    model::THLJob job;
    job.Name = "hanging website";
    job.JobType = kWebsiteJobType;
    job.Agent = kAgentName;
    job.Website = url;
    job.Selected = false;  // sent only by the rounds
    db->AddJob(job);
  }
  testing::ScriptedPrompts prompts;
  testing::RecordingView view;
  auto core = std::make_unique<core::TAdminCore>(prompts, view, ConsoleOptions(agentPort));
  core->FormActivate();
  core->SetRunTimerOn(false);
  const int timeoutSeconds = core->Settings->JobCommandTimeout;
  std::printf("website job on a server that takes the request and never answers: job time-out %d s (the default), "
              "the agent's website limit %.0f s;\nfloor: curl --max-time with the agent's limit, started with the send\n",
              timeoutSeconds, static_cast<double>(agent::kWebsiteTimeout.count()) / 1000.0);

  std::vector<double> project, floor, ratio;
  int stored = 0;
  for (int round = 0; round < rounds; ++round) {
    // Started just before the send so both hit the same silent server at once; by the end of the
    // round TookMs has seen curl end, so the destructor kills nothing.
    TBareFetch bare(url, agent::kWebsiteTimeout);
    const TSend send = SendWebsiteJob(*core, view);
    std::optional<double> floorMs;
    while (!(floorMs = bare.TookMs())) harlune::testing::WaitForEvents(std::chrono::milliseconds(20));
    std::printf("  round %d: send to %s %8.0f ms   floor %8.0f ms\n", round + 1,
                !send.Handled  ? "(nothing handled within 100 s)"
                : send.Stored ? "stored result"
                              : "handled, not stored",
                send.Handled ? send.HandledMs : Ms(kLongestWait), *floorMs);
    std::fflush(stdout);
    if (send.Stored) {
      ++stored;
      project.push_back(send.HandledMs);
      floor.push_back(*floorMs);
      // For example a stored result at 30500 ms beside a floor of 30010 ms gives a ratio of about
      // 1.0163.
      ratio.push_back(send.HandledMs / *floorMs);
    }
  }
  std::string answers;
  core->Database().RunRead("SELECT WebsiteResponded FROM HLResults", {},
                           [&](const database::Query& query) { answers += query.Field(0).AsText(); });
  std::printf("results stored: %d of %d rounds (WebsiteResponded \"%s\": \"F\" is not responded)\n", stored, rounds,
              answers.c_str());
  if (!project.empty()) {
    const TSpread p = SpreadOf(project), f = SpreadOf(floor), r = SpreadOf(ratio);
    std::printf("send to stored result   %8.0f ms [%.0f-%.0f]   floor %8.0f ms [%.0f-%.0f]   %.4fx [%.4f-%.4f]\n",
                p.Median, p.Min, p.Max, f.Median, f.Min, f.Max, r.Median, r.Min, r.Max);
    std::printf("within the job time-out (%d s) of the send: %s\n", timeoutSeconds,
                p.Max < timeoutSeconds * 1000.0 ? "yes" : "no");
  }
  Close(*core);
  // The first core is gone before the second one is built with the same prompts and view.
  core.reset();

  // The same job to an agent that is down: the send is undeliverable and stores nothing.
  core = std::make_unique<core::TAdminCore>(prompts, view, ConsoleOptions(ClosedPort()));
  core->FormActivate();
  core->SetRunTimerOn(false);
  const TSend down = SendWebsiteJob(*core, view);
  // Printed even when nothing was handled, in which case HandledMs is 0.
  std::printf("agent down: handled in %.1f ms, %s\n", down.HandledMs,
              down.Stored ? "a result was stored (wrong)" : "no result stored");
  Close(*core);
}

}  // namespace harlune::bench
