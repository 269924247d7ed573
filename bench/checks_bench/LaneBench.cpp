// Command 101 and a disk check on an agent whose slow lane is full of website checks hanging on
// a silent server, beside the same commands on an idle agent. Both agents are processes of
// their own (forked before this program starts any thread), each pinned to a core of its own,
// the client on a third; the batches alternate between the two, and the figures are the
// medians of the rounds with their spread.

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "agent/HarluneAgentDaemon.h"
#include "bench/checks_bench/BenchSupport.h"
#include "bench/checks_bench/SilentServer.h"
#include "platform/messaging/Sender.h"
#include "protocol/Protocol.h"

namespace harlune::bench {

namespace {

constexpr int kRounds = 7;
constexpr int kPerBatch = 40;
constexpr int kHangingChecks = 32;
constexpr int kDiskDriveC = 3;

void PinToCore(unsigned core) {
  const unsigned cores = std::thread::hardware_concurrency();
  if (cores < 4) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(core % cores, &set);
  ::sched_setaffinity(0, sizeof set, &set);
}

// An agent daemon in a child process on 127.0.0.1 and a free port, until it is killed.
class DaemonProcess {
 public:
  DaemonProcess(const ScratchFolder& state, unsigned core) {
    int ends[2];
    if (::pipe(ends) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::close(ends[0]);
      PinToCore(core);
      ::setenv("STATE_DIRECTORY", state.path().c_str(), 1);
      agent::THarluneAgentDaemon daemon("127.0.0.1", "0");
      const uint16_t port = daemon.DataModuleStart() ? daemon.ListeningPort() : 0;
      [[maybe_unused]] const auto written = ::write(ends[1], &port, sizeof port);
      for (;;) ::pause();
    }
    ::close(ends[1]);
    if (::read(ends[0], &port_, sizeof port_) != sizeof port_ || port_ == 0) port_ = 0;
    ::close(ends[0]);
    if (port_ == 0) throw std::runtime_error("the agent process did not start");
  }
  ~DaemonProcess() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  DaemonProcess(const DaemonProcess&) = delete;
  DaemonProcess& operator=(const DaemonProcess&) = delete;
  std::string Port() const { return std::to_string(port_); }

 private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

messaging::CommandMessage Command(int32_t id) {
  messaging::CommandMessage message;
  message.commandId = id;
  if (id == protocol::cmd::CaptureDiskFree) {
    message.document.SetInt(protocol::kParameterGroup, protocol::key::DiskDrive, kDiskDriveC);
  }
  return message;
}

// Round trips in ms of commands sent one after the other.
std::vector<double> Batch(messaging::Sender& sender, const std::string& port, int32_t id) {
  std::vector<double> times;
  for (int i = 0; i < kPerBatch; ++i) {
    std::promise<messaging::SendStatus> done;
    const auto start = Clock::now();
    sender.Send("127.0.0.1", port, Command(id), std::chrono::seconds(200),
                [&done](messaging::Completion completion) { done.set_value(completion.status); });
    if (done.get_future().get() != messaging::SendStatus::Answered) throw std::runtime_error("command not answered");
    times.push_back(MillisecondsSince(start));
  }
  return times;
}

struct RoundFigures {
  std::vector<double> idle;    // median of each round on the idle agent
  std::vector<double> loaded;  // the same on the agent with hanging checks
};

void PrintFigure(const char* name, const RoundFigures& rounds) {
  const double idle = Percentile(rounds.idle, 0.5);
  const double loaded = Percentile(rounds.loaded, 0.5);
  std::printf("%-24s idle %7.3f ms (rounds %.3f..%.3f)   behind %d hanging %7.3f ms (rounds %.3f..%.3f)   ratio %.2fx\n",
              name, idle, Percentile(rounds.idle, 0), Percentile(rounds.idle, 1), kHangingChecks, loaded,
              Percentile(rounds.loaded, 0), Percentile(rounds.loaded, 1), loaded / idle);
}

}  // namespace

void RunLaneFigures() {
  std::printf("== Command lanes: 101 and a disk check behind %d website checks hanging on a silent server\n",
              kHangingChecks);
  std::printf("   (agents in processes of their own, %d alternating rounds of %d commands each; medians of the rounds)\n",
              kRounds, kPerBatch);
  ScratchFolder idleState("harlune-bench-idle");
  ScratchFolder loadedState("harlune-bench-loaded");
  const DaemonProcess idle(idleState, 1);
  const DaemonProcess loaded(loadedState, 2);
  PinToCore(3);

  SilentServer silent;
  messaging::Sender sender(messaging::SenderOptions{protocol::ProfileIdentifier(), {}, 1024 * 1024, {}});
  const std::string url = "http://127.0.0.1:" + std::to_string(silent.Port()) + "/";
  for (int i = 0; i < kHangingChecks; ++i) {
    auto message = Command(protocol::cmd::TestWebsite);
    message.document.SetString(protocol::kParameterGroup, protocol::key::Website, url);
    sender.Send("127.0.0.1", loaded.Port(), std::move(message), std::chrono::seconds(200), [](messaging::Completion) {});
  }
  const auto waitStart = Clock::now();
  while (silent.Accepted() < static_cast<int>(agent::LaneWorkers{}.slow) && MillisecondsSince(waitStart) < 10000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Batch(sender, idle.Port(), protocol::cmd::GetAgentVersion);  // connections warm
  Batch(sender, loaded.Port(), protocol::cmd::GetAgentVersion);

  RoundFigures version;
  RoundFigures disk;
  for (int round = 0; round < kRounds; ++round) {
    version.idle.push_back(Percentile(Batch(sender, idle.Port(), protocol::cmd::GetAgentVersion), 0.5));
    version.loaded.push_back(Percentile(Batch(sender, loaded.Port(), protocol::cmd::GetAgentVersion), 0.5));
    disk.idle.push_back(Percentile(Batch(sender, idle.Port(), protocol::cmd::CaptureDiskFree), 0.5));
    disk.loaded.push_back(Percentile(Batch(sender, loaded.Port(), protocol::cmd::CaptureDiskFree), 0.5));
  }
  const int hanging = silent.Accepted();
  PrintFigure("101 GetAgentVersion", version);
  PrintFigure("6 CaptureDiskFree", disk);
  std::printf("   %d website checks held by the silent server while measuring (the slow lane's %zu workers)\n", hanging,
              agent::LaneWorkers{}.slow);
}

}  // namespace harlune::bench
