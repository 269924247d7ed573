// Command 101 and a disk check on an agent whose slow lane is full of website checks hanging on
// a silent server, beside the same commands on an idle agent. Both agents are processes of
// their own (forked before this program starts any thread), each pinned to a core of its own,
// the client on a third; the batches alternate between the two, and the figures are the
// medians of the rounds with their spread.

#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "agent/HarluneAgentDaemon.h"
#include "bench/checks_bench/BenchSupport.h"
#include "bench/checks_bench/DaemonProcess.h"
#include "bench/checks_bench/SilentServer.h"
#include "platform/messaging/Sender.h"
#include "protocol/Protocol.h"

namespace harlune::bench {

namespace {

constexpr int kRounds = 7;
constexpr int kPerBatch = 40;
constexpr int kHangingChecks = 32;
constexpr int kDiskDriveC = 3;

messaging::CommandMessage Command(int32_t id) {
  messaging::CommandMessage message;
  message.commandId = id;
  if (id == protocol::cmd::CaptureDiskFree) {
    message.document.SetInt(protocol::kParameterGroup, protocol::key::DiskDrive, kDiskDriveC);
  }
  return message;
}

std::vector<double> Batch(messaging::Sender& sender, const std::string& port, int32_t id) {
  return RoundTrips(sender, port, [id] { return Command(id); }, kPerBatch);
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
