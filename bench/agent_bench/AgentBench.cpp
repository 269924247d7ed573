// agent_bench: figures of the agent's command path beside a raw TCP baseline.
//
//   agent_bench [--agent PATH] [--count N] [--in-process]
//       starts "PATH --run" (default: <build>/agent/HarluneAgent), waits for its heartbeat,
//       measures heartbeat round trips, heartbeats per second with 1, 16 and 64 senders and
//       the agent's idle resident memory, and stops it with SIGTERM. --in-process measures a
//       listener inside this program instead of the agent.
//   agent_bench --once --host H --port P --command ID [--param Key=Value]... [--timeout MS]
//       sends one command and prints {"Parameter": {...}, "Result": {...}}.

#include <unistd.h>

#include <asio.hpp>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/agent_bench/AgentProcess.h"
#include "bench/agent_bench/HeartbeatLoad.h"
#include "bench/agent_bench/Measurement.h"
#include "bench/agent_bench/OnceCommand.h"
#include "platform/messaging/Listener.h"
#include "protocol/Protocol.h"

namespace {

using namespace harlune::bench;
namespace proto = harlune::protocol;

constexpr std::size_t kSequentialCount = 10000;

struct LoadOptions {
  std::filesystem::path agent;
  std::size_t count = 20000;  // heartbeats per concurrency level
  bool inProcess = false;
};

std::filesystem::path DefaultAgentPath() {
  const auto self = std::filesystem::read_symlink("/proc/self/exe");
  return (self.parent_path() / "../../agent/HarluneAgent").lexically_normal();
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

void ExpectPortFree(const std::string& port) {
  asio::io_context io;
  asio::ip::tcp::acceptor probe(io);
  asio::error_code ec;
  probe.open(asio::ip::tcp::v4(), ec);
  probe.set_option(asio::socket_base::reuse_address(true), ec);
  probe.bind(asio::ip::tcp::endpoint(asio::ip::address_v4::any(), static_cast<uint16_t>(std::stoi(port))),
             ec);
  if (ec)
    throw std::runtime_error("Port " + port + " is in use (" + ec.message() +
                             "); stop the agent that holds it");
}

double Megabytes(long kb) { return static_cast<double>(kb) / 1024.0; }

Figures MeasureAll(const std::string& port, std::size_t count) {
  return Measure(port, kSequentialCount, count, {1, 16, 64});
}

int RunInProcess(const LoadOptions& options) {
  harlune::messaging::ListenerOptions listenerOptions;
  listenerOptions.profileId = proto::ProfileIdentifier();
  harlune::messaging::Listener listener(listenerOptions);
  listener.RegisterHandler(
      proto::cmd::AgentHeartBeat,
      [](harlune::messaging::CommandMessage& m) {
        m.document.SetInt(proto::kResultGroup, proto::key::AgentReplied, 0);
      },
      harlune::messaging::Dispatch::Inline);
  listener.Start("127.0.0.1", "0");
  std::printf("Harlune messaging benchmark (listener in this process), %u CPUs, heartbeat frame %zu bytes\n",
              std::thread::hardware_concurrency(), HeartbeatFrameBytes());
  PrintFigures(MeasureAll(std::to_string(listener.BoundPort()), options.count));
  return 0;
}

int RunAgent(const LoadOptions& options) {
  const std::string port(proto::kAgentPort);
  ExpectPortFree(port);
  AgentProcess agent(options.agent);
  if (!WaitForHeartbeat("127.0.0.1", port, std::chrono::seconds(15), [&agent] { return agent.Running(); })) {
    std::cerr << "The agent " << options.agent << " did not answer a heartbeat on port " << port << "\n";
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const AgentProcess::Resident idle = agent.ResidentMemory();
  const Figures measured = MeasureAll(port, options.count);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const AgentProcess::Resident idleAfterLoad = agent.ResidentMemory();
  const int exitStatus = agent.Stop();

  std::printf("Harlune agent benchmark: %s (pid %d), %u CPUs, heartbeat frame %zu bytes\n",
              options.agent.c_str(), static_cast<int>(agent.Pid()), std::thread::hardware_concurrency(),
              HeartbeatFrameBytes());
  PrintFigures(measured);
  for (const auto& [when, memory] :
       {std::pair{"after start", idle}, std::pair{"after the load", idleAfterLoad}})
    std::printf(
        "agent idle resident memory %-15s %6.1f MB (own heap and stacks %.1f MB, program and libraries %.1f "
        "MB)\n",
        when, Megabytes(memory.totalKb), Megabytes(memory.anonKb), Megabytes(memory.fileKb));
  std::printf("agent stopped with SIGTERM: exit status %d\n", exitStatus);
  return exitStatus == 0 ? 0 : 1;
}

int Main(const std::vector<std::string>& args) {
  bool once = false;
  OnceRequest request;
  LoadOptions load;
  load.agent = DefaultAgentPath();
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
    else if (a == "--count")
      load.count = ParseCount(NeedValue(args, i), "--count");
    else if (a == "--in-process")
      load.inProcess = true;
    else
      throw std::invalid_argument("Unknown argument " + a);
  }
  if (once) {
    if (request.commandId == 0) throw std::invalid_argument("--once needs --command ID");
    return RunOnce(request);
  }
  return load.inProcess ? RunInProcess(load) : RunAgent(load);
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
