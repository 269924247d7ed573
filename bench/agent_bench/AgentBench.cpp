// agent_bench: the agent's command path beside its floor, and the agent under hostile peers.
//
//   agent_bench [--agent PATH] [--floor PATH] [--rounds N] [--never-reading-seconds N] [--no-hostile]
//       starts "PATH --run" (default: <build>/agent/HarluneAgent) with 1,024 descriptors, as a
//       service gets by default, and the floor (default: agent_bench_floor beside this
//       program), a minimal epoll echo server of the same frame; with four or more cores both
//       run on cores of their own and the client on the others. Then, in rounds that alternate
//       between the two, the same client measures heartbeat round trips and commands per second
//       with 16 senders, on kept connections and with a new connection for each command, and
//       the server's CPU time per command. Last come the agent's resident memory and heartbeat
//       p99 under hostile peers. The agent is stopped with SIGTERM.
//   agent_bench --once --host H --port P --command ID [--param Key=Value]... [--timeout MS]
//       sends one command and prints {"Parameter": {...}, "Result": {...}}.

#include <asio.hpp>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/agent_bench/Cores.h"
#include "bench/common/CpuPinning.h"
#include "bench/agent_bench/FloorRounds.h"
#include "bench/agent_bench/HostilePeers.h"
#include "bench/agent_bench/OnceCommand.h"
#include "bench/agent_bench/ServerProcess.h"
#include "bench/agent_bench/WireClient.h"
#include "protocol/Protocol.h"

namespace {

using namespace harlune::bench;
namespace proto = harlune::protocol;

constexpr long kServiceDescriptorLimit = 1024;
constexpr int kSlowToolSeconds = 20;  // a systemctl that hangs: the stop must not wait for it
constexpr std::size_t kServerCores = 2;  // the agent's I/O threads; the floor gets as many threads

struct LoadOptions {
  std::filesystem::path agent;
  std::filesystem::path floor;
  RoundOptions rounds;
  HostileOptions hostile;
  bool withHostile = true;
};

std::filesystem::path BesideThisProgram(const std::string& relative) {
  const auto self = std::filesystem::read_symlink("/proc/self/exe");
  return (self.parent_path() / relative).lexically_normal();
}

std::string NeedValue(const std::vector<std::string>& args, std::size_t& i) {
  if (i + 1 >= args.size()) throw std::invalid_argument(args[i] + " needs a value");
  return args[++i];
}

std::size_t ParseCount(const std::string& text, const char* what) {
  std::size_t used = 0;
  const unsigned long long value = std::stoull(text, &used);
  if (used != text.size() || value == 0)
    throw std::invalid_argument(std::string(what) + " must be a positive number");
  return static_cast<std::size_t>(value);
}

// Binds the port to see that it is free; 0 picks one. Returns the port.
uint16_t FreePort(uint16_t port) {
  asio::io_context io;
  asio::ip::tcp::acceptor probe(io);
  asio::error_code ec;
  probe.open(asio::ip::tcp::v4(), ec);
  probe.set_option(asio::socket_base::reuse_address(true), ec);
  probe.bind(asio::ip::tcp::endpoint(asio::ip::address_v4::any(), port), ec);
  if (ec)
    throw std::runtime_error("Port " + std::to_string(port) + " is in use (" + ec.message() +
                             "); stop the agent that holds it");
  return probe.local_endpoint().port();
}

void PrintResident(const char* when, const ServerProcess::Resident& memory) {
  std::printf(
      "agent idle resident memory %-15s %6.1f MB (own heap and stacks %.1f MB, program and libraries %.1f "
      "MB)\n",
      when, static_cast<double>(memory.totalKb) / 1024.0, static_cast<double>(memory.anonKb) / 1024.0,
      static_cast<double>(memory.fileKb) / 1024.0);
}

int RunAgent(const LoadOptions& options) {
  const uint16_t agentPort = FreePort(static_cast<uint16_t>(std::stoi(std::string(proto::kAgentPort))));
  const uint16_t floorPort = FreePort(0);
  const CoreSplit cores = SplitCores(kServerCores);
  ServerProcess agent({options.agent, {"--run"}, cores.server, kServiceDescriptorLimit, {}});
  ServerProcess floor(
      {options.floor, {std::to_string(floorPort), std::to_string(kServerCores)}, cores.server, 0, {}});
  PinCurrentThread(cores.client);
  if (!WaitForHeartbeat(agentPort, std::chrono::seconds(15)) ||
      !WaitForHeartbeat(floorPort, std::chrono::seconds(5))) {
    std::cerr << "The agent " << options.agent << " or the floor " << options.floor << " did not answer\n";
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const ServerProcess::Resident idle = agent.ResidentMemory();

  std::printf("Harlune agent benchmark: %s (pid %d) beside %s (pid %d)\n", options.agent.c_str(),
              static_cast<int>(agent.Pid()), options.floor.c_str(), static_cast<int>(floor.Pid()));
  std::printf(
      "%u CPUs, %s; heartbeat frame %zu bytes; agent descriptor limit %ld; %zu rounds, floor and agent "
      "alternating\n",
      std::thread::hardware_concurrency(), cores.Describe().c_str(), HeartbeatFrame().size(),
      kServiceDescriptorLimit, options.rounds.rounds);
  std::printf("\n== Against the floor\n");
  MeasureAgainstFloor({"agent", agentPort, &agent}, {"floor", floorPort, &floor}, options.rounds);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const ServerProcess::Resident idleAfterLoad = agent.ResidentMemory();
  PrintResident("after start", idle);
  PrintResident("after the load", idleAfterLoad);
  floor.Stop();

  if (options.withHostile) {
    std::printf("\n== Hostile peers (agent at %ld descriptors; heartbeats on new connections)\n",
                kServiceDescriptorLimit);
    MeasureHostilePeers(agent, agentPort, options.hostile);
  }
  const int exitStatus = agent.Stop();
  std::printf("agent stopped with SIGTERM: exit status %d\n", exitStatus);
  if (options.withHostile)
    MeasureStopDuringSlowTool({options.agent, {"--run"}, cores.server, kServiceDescriptorLimit, {}}, agentPort,
                              kSlowToolSeconds);
  return exitStatus == 0 ? 0 : 1;
}

int Main(const std::vector<std::string>& args) {
  bool once = false;
  OnceRequest request;
  LoadOptions load;
  load.agent = BesideThisProgram("../../agent/HarluneAgent");
  load.floor = BesideThisProgram("agent_bench_floor");
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--once")
      once = true;
    else if (a == "--host")
      request.host = NeedValue(args, i);
    else if (a == "--port")
      request.port = NeedValue(args, i);
    else if (a == "--command")
      request.commandId = static_cast<int32_t>(std::stol(NeedValue(args, i)));
    else if (a == "--param")
      request.params.push_back(NeedValue(args, i));
    else if (a == "--timeout")
      request.timeout = std::chrono::milliseconds(ParseCount(NeedValue(args, i), "--timeout"));
    else if (a == "--agent")
      load.agent = NeedValue(args, i);
    else if (a == "--floor")
      load.floor = NeedValue(args, i);
    else if (a == "--rounds")
      load.rounds.rounds = ParseCount(NeedValue(args, i), "--rounds");
    else if (a == "--never-reading-seconds")
      load.hostile.neverReadingSeconds = ParseCount(NeedValue(args, i), "--never-reading-seconds");
    else if (a == "--no-hostile")
      load.withHostile = false;
    else
      throw std::invalid_argument("Unknown argument " + a);
  }
  if (once) {
    if (request.commandId == 0) throw std::invalid_argument("--once needs --command ID");
    return RunOnce(request);
  }
  return RunAgent(load);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::cerr << "agent_bench: " << e.what() << "\n";
    return 2;
  }
}
