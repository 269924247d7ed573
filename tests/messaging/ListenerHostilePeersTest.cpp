// Peers that try to take the listener down with little effort of their own. Each case runs
// against a listener of its own, then checks that a good request is still answered.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MessagingTestSupport.h"
#include "protocol/Protocol.h"

namespace harlune::messaging::testing {
namespace {

constexpr int kHeartbeat = protocol::cmd::AgentHeartBeat;

// The peak resident memory of this process since the last reset, in MB.
long PeakResidentMb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6)) / 1024;
  return -1;
}

void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::size_t LinesContaining(LogCapture& log, const std::string& text) {
  std::size_t count = 0;
  for (const auto& line : log.Lines()) count += line.find(text) != std::string::npos ? 1 : 0;
  return count;
}

// Answers heartbeats on a free loopback port.
void StartServingHeartbeats(Listener& listener) {
  listener.RegisterHandler(
      kHeartbeat,
      [](CommandMessage& m) { m.document.SetInt(protocol::kResultGroup, protocol::key::AgentReplied, 0); },
      Dispatch::Inline);
  listener.Start("127.0.0.1", "0");
}

struct Served {
  LogCapture& log;
  uint16_t port;
};

struct HostileCase {
  const char* name;
  std::function<void(ListenerOptions&)> tune;
  std::function<void(const Served&)> attackAndCheck;
};

// Announcing a large frame costs the peer four bytes; the listener's buffer follows the bytes
// that really arrive.
void AnnouncedFramesThatNeverCome(const Served& served) {
  constexpr std::size_t kPeers = 300;
  const long before = PeakResidentMb();
  std::vector<std::unique_ptr<RawClient>> peers;
  for (std::size_t i = 0; i < kPeers; ++i) {
    peers.push_back(std::make_unique<RawClient>(served.port));
    std::vector<uint8_t> bytes = LengthPrefix(1024 * 1024 - 1);
    bytes.push_back(1);
    peers.back()->WriteBytes(bytes);
  }
  for (auto& peer : peers) EXPECT_TRUE(peer->WaitForClose());  // read, held, then timed out
  EXPECT_TRUE(served.log.WaitForLine("frame left unfinished"));
  const long grown = PeakResidentMb() - before;
  EXPECT_LT(grown, 64) << "peak resident memory grew " << grown << " MB for " << kPeers << " peers";
}

// Frames that really come, slowly, on many connections: the read buffers of all connections
// together are bounded, and a frame that finds them full closes its connection, which may be
// while its peer is still writing it.
void LargeFramesThatStayUnfinished(const Served& served) {
  constexpr std::size_t kPeers = 8;
  std::vector<uint8_t> bytes = LengthPrefix(1024 * 1024 - 1);
  bytes.resize(bytes.size() + 512 * 1024, 0x5a);
  std::vector<std::unique_ptr<RawClient>> peers;
  for (std::size_t i = 0; i < kPeers; ++i) {
    peers.push_back(std::make_unique<RawClient>(served.port));
    peers.back()->WriteBytesUnlessClosed(bytes);
  }
  EXPECT_TRUE(served.log.WaitForLine("the read buffers are full"));
}

// A peer that sends and never reads: the listener stops reading from it while its answers
// pile up, so the peer is held back by its own full socket; once it reads, every answer comes.
void PeerThatNeverReads(const Served& served) {
  constexpr std::size_t kEnough = 64 * 1024 * 1024;  // unbounded answers let this much through
  RawClient peer(served.port);
  const std::size_t sent =
      peer.WriteUntilStalled(EncodeFrame(RequestFrame(1, kHeartbeat)), kEnough, std::chrono::seconds(1));
  const std::size_t frameBytes = EncodeFrame(RequestFrame(1, kHeartbeat)).size();
  EXPECT_LT(sent * frameBytes, kEnough) << "the listener kept reading from a peer that never reads";
  std::size_t answered = 0;
  while (answered < sent && peer.ReadFrame()) ++answered;
  EXPECT_EQ(answered, sent);
}

// At the connection cap a new connection closes the longest idle one.
void IdleConnectionsAtTheCap(const Served& served) {
  constexpr std::size_t kCap = 8;
  std::vector<std::unique_ptr<RawClient>> idle;
  for (uint64_t i = 0; i < kCap; ++i) {
    idle.push_back(std::make_unique<RawClient>(served.port));
    idle.back()->WriteBytes(EncodeFrame(RequestFrame(i, kHeartbeat)));
    ASSERT_TRUE(idle.back()->ReadFrame());  // accepted and served, idle from now on
  }
  EXPECT_TRUE(IsAnswered(served.port, kHeartbeat));
  EXPECT_TRUE(idle.front()->WaitForClose());
  EXPECT_TRUE(served.log.WaitForLine("closed to make room for a new one"));
}

// Junk connections by the hundred cost the log one line a second, each with a count. The lines
// are bounded by the seconds the flood took: on a busy machine it takes longer.
void FloodOfJunkConnections(const Served& served) {
  constexpr std::size_t kJunk = 400;
  const auto started = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < kJunk; ++i) {
    RawClient junk(served.port);
    junk.WriteBytes({3, 0, 0, 0, 'G', 'E', 'T'});
    EXPECT_TRUE(junk.WaitForClose());
  }
  EXPECT_TRUE(served.log.WaitForLine("more such lines in the last second"));
  const std::size_t lines = LinesContaining(served.log, "unknown format version");
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
  EXPECT_LE(lines, static_cast<std::size_t>(seconds.count()) + 1) << "in " << seconds.count() << " s";
}

TEST(ListenerHostilePeers, EachIsHeldOffAndTheListenerServesOn) {
  const std::vector<HostileCase> cases = {
      {"1 MiB frames announced, one byte sent", [](ListenerOptions& o) { o.idleTimeoutMs = 500; },
       AnnouncedFramesThatNeverCome},
      {"large frames left unfinished on many connections",
       [](ListenerOptions& o) {
         o.ioThreads = 1;
         o.maxReadBufferBytes = 2 * 1024 * 1024;
       },
       LargeFramesThatStayUnfinished},
      {"a peer that never reads its answers", [](ListenerOptions&) {}, PeerThatNeverReads},
      {"idle connections at the cap",
       [](ListenerOptions& o) {
         o.ioThreads = 1;  // one thread holds the whole cap
         o.maxConnections = 8;
       },
       IdleConnectionsAtTheCap},
      {"a flood of junk connections", [](ListenerOptions&) {}, FloodOfJunkConnections},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    ListenerOptions options = TestListenerOptions(log);
    c.tune(options);
    Listener listener(std::move(options));
    StartServingHeartbeats(listener);
    ResetPeakResident();
    c.attackAndCheck({log, listener.BoundPort()});
    EXPECT_TRUE(IsAnswered(listener.BoundPort(), kHeartbeat));
  }
}

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// Out of descriptors, the listener pauses accepting (instead of spinning on a listening socket
// that stays readable), closes its longest idle connection, and takes connections again once
// descriptors are free.
TEST(ListenerHostilePeers, RunningOutOfDescriptorsPausesAcceptingUntilSomeAreFree) {
  LogCapture log;
  ListenerOptions options = TestListenerOptions(log);
  options.ioThreads = 1;
  Listener listener(std::move(options));
  StartServingHeartbeats(listener);

  std::vector<int> peers;
  for (int i = 0; i < 8; ++i) peers.push_back(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur = OpenDescriptors() + 2;  // room for two accepted connections
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(listener.BoundPort());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int fd : peers)  // the kernel completes them in the backlog, accepted or not
    EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const bool backedOff = log.WaitForLine("Unable to accept a connection: Too many open files");
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_TRUE(backedOff);
  EXPECT_TRUE(log.WaitForLine("closed to make room for a new one"));
  EXPECT_TRUE(IsAnswered(listener.BoundPort(), kHeartbeat));
  for (int fd : peers) close(fd);
}

}  // namespace
}  // namespace harlune::messaging::testing
