#include <atomic>
#include <future>
#include <thread>

#include "agent/HarluneAgentDaemon.h"
#include "bench/checks_bench/BenchSupport.h"
#include "bench/checks_bench/SilentServer.h"
#include "platform/messaging/Sender.h"
#include "protocol/Protocol.h"

namespace harlune::bench {

namespace {

constexpr int kHeartbeats = 1000;
constexpr int kSlowChecks = 50;

messaging::CommandMessage Command(int32_t id) {
  messaging::CommandMessage message;
  message.commandId = id;
  return message;
}

// Each send blocks on its own promise, which the completion callback fulfils, so heartbeats never
// overlap and each time covers a full round trip. Any status other than Answered throws and ends
// the bench.
std::vector<double> HeartbeatTimes(messaging::Sender& sender, const std::string& port) {
  std::vector<double> times;
  for (int i = 0; i < kHeartbeats; ++i) {
    std::promise<messaging::SendStatus> done;
    const auto start = Clock::now();
    sender.Send("127.0.0.1", port, Command(protocol::cmd::AgentHeartBeat), std::chrono::seconds(10),
                [&done](messaging::Completion completion) { done.set_value(completion.status); });
    if (done.get_future().get() != messaging::SendStatus::Answered) throw std::runtime_error("heartbeat not answered");
    times.push_back(MillisecondsSince(start));
  }
  return times;
}

}  // namespace

void RunHeartbeatFigures() {
  std::printf("== Heartbeat latency (in-process agent on 127.0.0.1, %d heartbeats each)\n", kHeartbeats);
  ScratchFolder state("harlune-bench-state");
  ::setenv("STATE_DIRECTORY", state.path().c_str(), 1);
  // Port "0" asks for any free port, and the port actually taken is read back two lines below.
  agent::THarluneAgentDaemon daemon("127.0.0.1", "0");
  if (!daemon.DataModuleStart()) throw std::runtime_error("agent did not start");
  const std::string port = std::to_string(daemon.ListeningPort());
  messaging::Sender sender(messaging::SenderOptions{protocol::ProfileIdentifier(), {}, 1024 * 1024, {}});
  HeartbeatTimes(sender, port);  // connection and caches warm
  const auto idle = HeartbeatTimes(sender, port);

  SilentServer silent;
  std::atomic<int> checksDone{0};
  const std::string url = "http://127.0.0.1:" + std::to_string(silent.Port()) + "/";
  for (int i = 0; i < kSlowChecks; ++i) {
    auto message = Command(protocol::cmd::TestWebsite);
    message.document.SetString(protocol::kParameterGroup, protocol::key::Website, url);
    // The checks are sent without waiting. Each completion, whatever its status, only bumps
    // checksDone.
    sender.Send("127.0.0.1", port, std::move(message), std::chrono::seconds(200),
                [&checksDone](messaging::Completion) { ++checksDone; });
  }
  // Waits up to 10 s for at least 16 held connections so the loaded batch runs behind hanging
  // checks; if fewer arrive, the batch runs anyway.
  const auto waitStart = Clock::now();
  while (silent.Accepted() < 16 && MillisecondsSince(waitStart) < 10000) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const auto loaded = HeartbeatTimes(sender, port);
  // Read before Stop, which closes every held connection.
  const int hanging = silent.Accepted();
  silent.Stop();  // the hanging checks now fail at once and the queued ones are refused
  const auto drainStart = Clock::now();
  // Gives up after 120 s, so the printed completed count can be below kSlowChecks.
  while (checksDone < kSlowChecks && MillisecondsSince(drainStart) < 120000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  daemon.DataModuleStop();

  const double idleP99 = Percentile(idle, 0.99);
  const double loadedP99 = Percentile(loaded, 0.99);
  std::printf("idle:   p50 %.3f ms, p99 %.3f ms\n", Percentile(idle, 0.5), idleP99);
  std::printf("loaded: p50 %.3f ms, p99 %.3f ms with %d website checks sent, %d of them hanging on the silent server\n",
              Percentile(loaded, 0.5), loadedP99, kSlowChecks, hanging);
  std::printf("loaded / idle p99: %.2fx (target <= 2x); %d of %d slow checks completed after release\n",
              loadedP99 / idleP99, checksDone.load(), kSlowChecks);
}

}  // namespace harlune::bench
