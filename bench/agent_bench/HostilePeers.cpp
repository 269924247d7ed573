/*
 * Puts the agent under a series of abusive peer loads over raw wire connections. For each load it
 * prints the agent's memory and the latency of heartbeats sent on fresh connections.
 * MeasureHostilePeers runs the loads in a fixed order and resets the peak memory before each load
 * that reports it. Each load builds its pressure, pauses briefly, then calls ProbeHeartbeats; the
 * probe's done callback lets a load keep probing until its background thread ends. SilentServer
 * gives website checks a target that accepts connections and never answers.
 * MeasureStopDuringSlowTool launches a separate agent with a slow systemctl first on PATH and
 * times its stop.
 */
#include "bench/agent_bench/HostilePeers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/agent_bench/WireClient.h"

namespace harlune::bench {

namespace {

using Clock = std::chrono::steady_clock;
// The least number of probe heartbeats, unless kProbeTime runs out first.
constexpr std::size_t kProbeHeartbeats = 200;
constexpr auto kProbeTime = std::chrono::seconds(30);

// Both times are in milliseconds. failures counts heartbeats that got no answer or threw.
struct Probe {
  double p99Ms = 0;
  double worstMs = 0;
  std::size_t failures = 0;
};

// Heartbeats on new connections, one after another, until done() holds and at least
// kProbeHeartbeats went out (or kProbeTime passed, for an agent that hardly answers).
Probe ProbeHeartbeats(uint16_t port, const std::function<bool()>& done) {
  std::vector<double> samples;
  Probe probe;
  const auto until = Clock::now() + kProbeTime;
  // Probing continues while there are fewer than 200 samples and 30 s have not passed, or for as
  // long as done() is false. So a done that stays false keeps probing past both limits. The first
  // pass always runs, so samples is never empty below.
  while ((samples.size() < kProbeHeartbeats && Clock::now() < until) || !done()) {
    const auto start = Clock::now();
    bool answered = false;
    try {
      // A runtime_error counts as unanswered, and the time spent on that attempt still goes into
      // the samples.
      answered = ExchangeOnNewConnection(port, HeartbeatFrame());
    } catch (const std::runtime_error&) {
    }
    samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (!answered) ++probe.failures;
  }
  std::sort(samples.begin(), samples.end());
  // The index is floor(0.99 × (n − 1)). With 200 samples that is floor(197.01) = 197, the 198th
  // smallest.
  probe.p99Ms = samples[static_cast<std::size_t>(0.99 * static_cast<double>(samples.size() - 1))];
  probe.worstMs = samples.back();
  return probe;
}

void PrintRow(const char* load, ServerProcess& agent, const Probe& probe, const char* note = "") {
  // Prints the peak since the last ResetPeak, converted from KB to MB.
  std::printf("%-56s %8.1f MB %10.2f ms %10.2f ms %6zu  %s\n", load,
              static_cast<double>(agent.ResidentMemory().peakKb) / 1024.0, probe.p99Ms, probe.worstMs,
              probe.failures, note);
}

void HalfFrames(ServerProcess& agent, uint16_t port, std::size_t peers) {
  std::vector<uint8_t> announce = {0xff, 0xff, 0x0f, 0x00, 0x01};  // 1 MiB - 1 announced, one byte sent
  // The connections stay in held, each with its frame unfinished, until the function returns, so
  // they are open during the probe.
  std::vector<std::unique_ptr<WireConnection>> held;
  for (std::size_t i = 0; i < peers; ++i) {
    held.push_back(std::make_unique<WireConnection>(port));
    held.back()->Send(announce);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the agent has read them all
  // The done callback always returns true, so this probe stops at 200 heartbeats or 30 s.
  const Probe probe = ProbeHeartbeats(port, [] { return true; });
  PrintRow(("half frames: " + std::to_string(peers) + " peers announce 1 MiB, send 1 byte").c_str(), agent,
           probe);
}

void NeverReading(ServerProcess& agent, uint16_t port, std::size_t seconds) {
  std::atomic<bool> over{false};
  // The blaster sends bursts of 64 heartbeat frames whenever the socket is writable and never
  // reads, so the agent's answers pile up unread. MSG_NOSIGNAL keeps a closed connection from
  // raising SIGPIPE. The send result is dropped, so partial sends are not retried.
  std::thread blaster([&] {
    WireConnection peer(port);
    std::vector<uint8_t> burst;
    for (int i = 0; i < 64; ++i) burst.insert(burst.end(), HeartbeatFrame().begin(), HeartbeatFrame().end());
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
      pollfd writable{peer.Descriptor(), POLLOUT, 0};
      if (poll(&writable, 1, 100) > 0)
        (void)send(peer.Descriptor(), burst.data(), burst.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    over = true;
  });
  // Probing lasts at least as long as the blaster, because over turns true only when its loop
  // ends.
  const Probe probe = ProbeHeartbeats(port, [&] { return over.load(); });
  blaster.join();
  const std::string load = "never reading: one peer sends heartbeats " + std::to_string(seconds) + " s";
  PrintRow(load.c_str(), agent, probe);
  // totalKb, read after the pause, shows how much memory the agent holds once the peer is gone,
  // beside the peak in the row above.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  std::printf("%-56s %8.1f MB (resident now)\n", "  2 s after that peer left",
              static_cast<double>(agent.ResidentMemory().totalKb) / 1024.0);
}

// Holds the connections open; each one the agent closes is opened again at once.
void IdleConnections(ServerProcess& agent, uint16_t port, std::size_t peers) {
  std::vector<std::unique_ptr<WireConnection>> held;
  for (std::size_t i = 0; i < peers; ++i) held.push_back(std::make_unique<WireConnection>(port));
  std::atomic<bool> over{false};
  std::atomic<std::size_t> reopened{0};
  // Every 50 ms the keeper polls all held descriptors. Any event on one (data, end of stream or
  // hang-up) is taken as the agent closing it, and the connection is replaced with a new one. If
  // reconnecting throws, the old connection stays and fires again on the next poll.
  std::thread keeper([&] {
    std::vector<pollfd> watched(held.size());
    while (!over) {
      for (std::size_t i = 0; i < held.size(); ++i) watched[i] = {held[i]->Descriptor(), POLLIN, 0};
      if (poll(watched.data(), watched.size(), 50) <= 0) continue;
      for (std::size_t i = 0; i < held.size(); ++i) {
        if (watched[i].revents == 0) continue;
        try {
          held[i] = std::make_unique<WireConnection>(port);
          ++reopened;
        } catch (const std::runtime_error&) {
        }
      }
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const Probe probe = ProbeHeartbeats(port, [] { return true; });
  // over is set only after the probe, so connections are reopened throughout the probe.
  over = true;
  keeper.join();
  const std::string load = "idle connections: " + std::to_string(peers) + " held, reopened when closed";
  const std::string note = std::to_string(reopened.load()) + " closed by the agent and reopened";
  PrintRow(load.c_str(), agent, probe, note.c_str());
}

// A server that takes connections and never says a word.
class SilentServer {
 public:
  SilentServer() {
    // sin_port stays 0 from value initialisation, so the kernel picks a free loopback port, which
    // getsockname reads back. accept is never called, so connections complete into the backlog of
    // 128 and get no reply.
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd_, 128) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("Unable to start the silent server");
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { Close(); }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  uint16_t Port() const { return port_; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  // Gives up: the connections waiting in its backlog are reset and new ones refused, so the
  // checks waiting on it end at once.
  void Close() {
    // Setting fd_ to −1 lets Close be called early and again by the destructor without closing
    // twice.
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

void VersionBehindHangingChecks(uint16_t port, std::size_t checks) {
  // Each of the checks connections sends one website check aimed at the silent server and is kept
  // open. Then a command 101 request on a fresh connection is timed. If it is not answered,
  // kAnswerLimit from WireClient is printed.
  SilentServer silent;
  const std::vector<uint8_t> website =
      WebsiteFrame("http://127.0.0.1:" + std::to_string(silent.Port()) + "/");
  std::vector<std::unique_ptr<WireConnection>> waiting;
  for (std::size_t i = 0; i < checks; ++i) {
    waiting.push_back(std::make_unique<WireConnection>(port));
    waiting.back()->Send(website);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the checks hang by now
  const auto start = Clock::now();
  bool answered = false;
  try {
    answered = ExchangeOnNewConnection(port, VersionFrame());
  } catch (const std::runtime_error&) {
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const std::string load = "command 101 behind " + std::to_string(checks) + " hanging website checks";
  if (answered)
    std::printf("%-56s %25.2f ms\n", load.c_str(), ms);
  else
    std::printf("%-56s %25s (no answer within %lld s)\n", load.c_str(), "unanswered",
                static_cast<long long>(kAnswerLimit.count()));
}

// True when the peer's connection has been closed by the other side (nothing read from it).
bool ClosedByServer(const WireConnection& peer) {
  // A zero timeout makes this a non-blocking look. With MSG_PEEK, recv returning 0 means end of
  // stream without consuming anything. Pending data alone gives 1 and so false, unless POLLHUP is
  // also set.
  pollfd readable{peer.Descriptor(), POLLIN, 0};
  if (poll(&readable, 1, 0) <= 0) return false;
  uint8_t byte = 0;
  return recv(peer.Descriptor(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0 || (readable.revents & POLLHUP) != 0;
}

// As the console does: all of an agent's jobs on one connection, here 64 website checks of a
// server that never answers, then a heartbeat, and the peer reads nothing until the
// heartbeat's answer. The server gives up past the agent's idle limit, and every check's
// answer is then due on the same connection.
void WindowOfHangingChecks(uint16_t port) {
  constexpr std::size_t kChecks = 64;
  // 31 s is taken as past the agent's idle limit named in the comment above this function.
  constexpr auto kPastIdleLimit = std::chrono::seconds(31);
  SilentServer silent;
  WireConnection peer(port);
  std::vector<uint8_t> burst;
  const std::vector<uint8_t> website = WebsiteFrame(silent.Url());
  for (std::size_t i = 0; i < kChecks; ++i) burst.insert(burst.end(), website.begin(), website.end());
  // The heartbeat goes last, so its answer shows whether the 64 hanging checks ahead of it on the
  // connection hold it back.
  burst.insert(burst.end(), HeartbeatFrame().begin(), HeartbeatFrame().end());
  const auto start = Clock::now();
  peer.Send(burst);
  const bool heartbeat = peer.ReadAnswer();
  const double heartbeatMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  // Sleeps for whatever remains of 31 s from start, however long the heartbeat took. If that is
  // already past, a negative duration returns at once.
  std::this_thread::sleep_for(kPastIdleLimit - (Clock::now() - start));
  const bool closed = ClosedByServer(peer);
  // Closing resets the checks' pending connections to the silent server, so their answers become
  // due. The loop counts answers until one read fails or 64 have arrived, and 64 − answers are
  // reported as lost.
  silent.Close();
  std::size_t answers = 0;
  while (answers < kChecks && peer.ReadAnswer()) ++answers;
  const std::string load = "one connection: 64 hanging website checks, then 13";
  char note[128];
  std::snprintf(note, sizeof note, "heartbeat %s %.2f ms; at 31 s connection %s; %zu of %zu answers lost",
                heartbeat ? "answered in" : "unanswered after", heartbeatMs, closed ? "closed" : "open",
                kChecks - answers, kChecks);
  std::printf("%-56s %25s %s\n", load.c_str(), "", note);
}

// The slow lane held by hanging website checks, then connections that each send 64 process
// checks of a 1 MB name: the requests waiting for the lane are bounded in memory, and all are
// answered once the lane frees.
void LargeRequestsBehindAFullLane(ServerProcess& agent, uint16_t port, std::size_t peers) {
  // Sixteen hanging checks are taken as enough to fill the slow lane described above.
  constexpr std::size_t kHanging = 16;
  constexpr std::size_t kEach = 64;
  SilentServer silent;
  std::vector<std::unique_ptr<WireConnection>> hanging;
  for (std::size_t i = 0; i < kHanging; ++i) {
    hanging.push_back(std::make_unique<WireConnection>(port));
    hanging.back()->Send(WebsiteFrame(silent.Url()));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // The peak is reset once the lane is full, so the printed peak reflects the queued large
  // requests.
  agent.ResetPeak();
  const std::vector<uint8_t> large = ProcessFrame(std::string(1000 * 1000, 'p'));
  std::atomic<std::size_t> answered{0};
  std::vector<std::thread> senders;
  for (std::size_t p = 0; p < peers; ++p)
    senders.emplace_back([&, source = static_cast<uint8_t>(2 + p)] {
      try {
        WireConnection peer(port, source);
        for (std::size_t i = 0; i < kEach; ++i) peer.Send(large);
        // Reading stops at the first failed read.
        for (std::size_t i = 0; i < kEach && peer.ReadAnswer(); ++i) ++answered;
      } catch (const std::runtime_error&) {
      }
    });
  // Three seconds let the senders write their requests before probing starts.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const Probe probe = ProbeHeartbeats(port, [] { return true; });
  const std::string load =
      "large requests: " + std::to_string(peers) + " peers x 64 process checks of 1 MB, lane full";
  PrintRow(load.c_str(), agent, probe);
  // Freeing the lane lets the queued requests run. The joins then wait until each sender has read
  // its answers or failed.
  silent.Close();
  for (auto& sender : senders) sender.join();
  // The hanging checks' own answers count too. With the default 8 peers, 8 × 64 + 16 = 528 answers
  // are due.
  for (auto& peer : hanging) answered += peer->ReadAnswer() ? 1 : 0;
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const ServerProcess::Resident after = agent.ResidentMemory();
  std::printf("%-56s %8.1f MB (resident now; peak %.1f MB while the lane drained); %zu of %zu answers lost\n",
              "  2 s after the lane freed", static_cast<double>(after.totalKb) / 1024.0,
              static_cast<double>(after.peakKb) / 1024.0, peers * kEach + kHanging - answered.load(),
              peers * kEach + kHanging);
}

// Bad frames by the hundred thousand with logging on: how much the log grows.
void JunkFlood(ServerProcess& agent, uint16_t port, std::size_t connections) {
  // Logging is switched on first, so the bad frames are logged and the log's growth can be
  // measured.
  if (!ExchangeOnNewConnection(port, EnableLoggingFrame()))
    throw std::runtime_error("Logging could not be switched on");
  const std::filesystem::path log = agent.StateDirectory() / "Harlune Agent.log";
  const auto sizeBefore = std::filesystem::file_size(log);
  constexpr std::size_t kThreads = 8;
  const std::vector<uint8_t> junk = {3, 0, 0, 0, 'G', 'E', 'T'};
  std::atomic<std::size_t> sent{0};
  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(10);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t)
    threads.emplace_back([&, source = static_cast<uint8_t>(2 + t)] {
      // The check and the increment are separate steps. With 8 threads, sent can pass connections
      // by up to 7.
      while (sent < connections && Clock::now() < end) {
        try {
          WireConnection connection(port, source);
          connection.Send(junk);
          connection.ReadAnswer();  // the agent closes it
          ++sent;
        } catch (const std::runtime_error&) {
        }
      }
    });
  for (auto& thread : threads) thread.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // The pause is left for the agent's last summary line to reach the log.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the last summary line
  const auto grown = std::filesystem::file_size(log) - sizeBefore;
  const std::string load = "junk: " + std::to_string(sent.load()) + " bad frames in " +
                           std::to_string(static_cast<int>(seconds + 0.5)) + " s, logging on";
  std::printf("%-56s %8.1f KB log growth\n", load.c_str(), static_cast<double>(grown) / 1024.0);
}

}  // namespace

void MeasureHostilePeers(ServerProcess& agent, uint16_t port, const HostileOptions& options) {
  // Only the loads that print peak memory get a ResetPeak before them. The last three print times
  // or log growth instead.
  std::printf("%-56s %11s %13s %13s %6s\n", "load", "peak RSS", "heartbeat p99", "worst", "failed");
  agent.ResetPeak();
  PrintRow("idle (no load)", agent, ProbeHeartbeats(port, [] { return true; }));
  agent.ResetPeak();
  HalfFrames(agent, port, options.halfFramePeers);
  agent.ResetPeak();
  NeverReading(agent, port, options.neverReadingSeconds);
  agent.ResetPeak();
  IdleConnections(agent, port, options.idlePeers);
  agent.ResetPeak();
  LargeRequestsBehindAFullLane(agent, port, options.largeRequestPeers);
  JunkFlood(agent, port, options.junkConnections);
  VersionBehindHangingChecks(port, options.hangingChecks);
  WindowOfHangingChecks(port);
}

void MeasureStopDuringSlowTool(ServerLaunch launch, uint16_t port, int toolSeconds) {
  // Naming the directory after the process id keeps concurrent runs apart.
  const std::filesystem::path tools = std::filesystem::temp_directory_path() / ("agent_bench_tools." + std::to_string(getpid()));
  std::filesystem::create_directories(tools);
  {
    // The script named systemctl only sleeps toolSeconds. owner_all makes it executable, and its
    // directory goes first on PATH so it is found before any other. PATH falls back to
    // /usr/bin:/bin when it is unset.
    std::ofstream script(tools / "systemctl");
    script << "#!/bin/sh\nsleep " << toolSeconds << "\n";
  }
  std::filesystem::permissions(tools / "systemctl", std::filesystem::perms::owner_all);
  const char* path = std::getenv("PATH");
  launch.environment.push_back({"INVOCATION_ID", "agent_bench"});
  launch.environment.push_back({"PATH", tools.string() + ":" + (path ? path : "/usr/bin:/bin")});
  ServerProcess agent(launch);
  if (!WaitForHeartbeat(port, std::chrono::seconds(15))) throw std::runtime_error("The agent did not answer");
  // The first stop request. Whether it was answered shows in the row's note.
  const bool answered = ExchangeOnNewConnection(port, ShutdownFrame());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // systemctl runs by now
  const Probe probe = ProbeHeartbeats(port, [] { return true; });
  const std::string load = "104 under systemd, systemctl taking " + std::to_string(toolSeconds) + " s";
  PrintRow(load.c_str(), agent, probe, answered ? "" : "104 unanswered");
  // Asked again, so that a stop request surely runs when the SIGTERM comes.
  ExchangeOnNewConnection(port, ShutdownFrame());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto stopAt = Clock::now();
  // The limit allows the slow tool's full run plus 10 s. stopSeconds is the time from the call
  // until it returns.
  const int status = agent.Stop(std::chrono::seconds(toolSeconds + 10));
  const double stopSeconds = std::chrono::duration<double>(Clock::now() - stopAt).count();
  std::printf("%-56s %8.2f s (0.5 s after a second 104, exit status %d)\n", "  SIGTERM while systemctl runs, to exit",
              stopSeconds, status);
  // The error_code overload keeps a failed cleanup from throwing.
  std::error_code ignored;
  std::filesystem::remove_all(tools, ignored);
}

}  // namespace harlune::bench
