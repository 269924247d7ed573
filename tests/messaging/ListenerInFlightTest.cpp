// Connections whose requests are still with the workers: what reaches the peer, when the
// connection may close, and what holds back reading. Each case runs against a listener of its
// own whose slow handlers wait until the case lets them go.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MessagingTestSupport.h"
#include "protocol/Protocol.h"

namespace harlune::messaging::testing {
namespace {

constexpr int kHeartbeat = protocol::cmd::AgentHeartBeat;  // answered at once, on the I/O thread
constexpr int kSlow = protocol::cmd::TestWebsite;          // waits for the gate on a pool worker
constexpr int kHeld = protocol::cmd::CheckProcessIsRunning;  // its work waits in the case's own queue
constexpr int kStep = protocol::cmd::ShutdownAgent;        // its after-answer step waits for the gate

// Handlers wait here until the case opens it.
class Gate {
 public:
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// An executor that keeps the work it is given until the case runs it.
class HeldWork {
 public:
  HandlerExecutor Executor() {
    return [this](std::function<void()> work) {
      std::lock_guard lock(mutex_);
      waiting_.push_back(std::move(work));
      ++handedOver_;
    };
  }
  std::size_t HandedOver() {
    std::lock_guard lock(mutex_);
    return handedOver_;
  }
  // Runs what waits, and what the answers let through, until nothing more comes for a while:
  // the listener must not stop with work of its connections still held here.
  void RunUntilQuiet() {
    for (int quiet = 0; quiet < 20;) {
      quiet = RunWaiting() == 0 ? quiet + 1 : 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // Runs what waits now; returns how much that was.
  std::size_t RunWaiting() {
    std::deque<std::function<void()>> work;
    {
      std::lock_guard lock(mutex_);
      work.swap(waiting_);
    }
    for (auto& w : work) w();
    return work.size();
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> waiting_;
  std::size_t handedOver_ = 0;
};

struct Served {
  LogCapture& log;
  uint16_t port;
  Gate& gate;
  HeldWork& held;
  std::atomic<bool>& stepStarted;
};

struct InFlightCase {
  const char* name;
  std::function<void(ListenerOptions&)> tune;
  std::function<void(const Served&)> run;
};

std::vector<uint8_t> Request(uint64_t requestId, int32_t commandId, std::size_t textBytes = 0) {
  Frame frame = RequestFrame(requestId, commandId);
  if (textBytes > 0)
    frame.document.SetString(protocol::kParameterGroup, protocol::key::ProcessToCheck, std::string(textBytes, 'p'));
  return EncodeFrame(frame);
}

// Reads answers until count have come; returns how many did.
std::size_t ReadAnswers(RawClient& peer, std::size_t count) {
  std::size_t answered = 0;
  while (answered < count && peer.ReadFrame()) ++answered;
  return answered;
}

// Runs the held work until count requests have been answered on peers; false when nothing more
// comes (no work handed over, no answer) for a generous while. Each step waits for the one
// before it, so on a busy machine the whole takes longer: only a stop counts.
bool AnswerAllHeld(const Served& served, std::vector<std::unique_ptr<RawClient>>& peers, std::size_t each) {
  std::vector<std::size_t> answered(peers.size(), 0);
  auto lastProgress = std::chrono::steady_clock::now();
  for (bool all = false; !all;) {
    if (std::chrono::steady_clock::now() > lastProgress + kGenerous) return false;
    if (served.held.RunWaiting() == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    else
      lastProgress = std::chrono::steady_clock::now();
    all = true;
    for (std::size_t i = 0; i < peers.size(); ++i) {
      while (answered[i] < each && peers[i]->ReadFrame(std::chrono::milliseconds(20))) {
        ++answered[i];
        lastProgress = std::chrono::steady_clock::now();
      }
      all = all && answered[i] == each;
    }
  }
  return true;
}

// The console sends all of an agent's jobs over one connection: a heartbeat behind a full
// window of hanging checks, and behind more that wait for room in it, is answered at once,
// and the connection outlives the idle limit. The requests are made before the peer connects:
// on a busy machine making them can take longer than the short idle limit, which rightly closes
// a connection that has sent nothing.
void HeartbeatBehind(const Served& served, uint64_t requests) {
  std::vector<uint8_t> bytes;
  for (uint64_t i = 1; i <= requests; ++i) {
    const std::vector<uint8_t> request = Request(i, kSlow);
    bytes.insert(bytes.end(), request.begin(), request.end());
  }
  const std::vector<uint8_t> heartbeat = Request(1000, kHeartbeat);
  bytes.insert(bytes.end(), heartbeat.begin(), heartbeat.end());
  RawClient peer(served.port);
  peer.WriteBytes(bytes);
  const std::optional<Frame> first = peer.ReadFrame();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->commandId, kHeartbeat);
  std::this_thread::sleep_for(std::chrono::milliseconds(900));  // three idle limits
  served.gate.Open();
  EXPECT_EQ(ReadAnswers(peer, requests), requests);
}

// A frame that trickles in behind a request being handled does not get the connection closed.
// Both are made before the peer connects, as above.
void HalfFrameBehindARequestBeingHandled(const Served& served) {
  const std::vector<uint8_t> request = Request(1, kSlow);
  std::vector<uint8_t> half = Request(2, kHeartbeat);
  half.resize(half.size() / 2);
  RawClient peer(served.port);
  peer.WriteBytes(request);
  peer.WriteBytes(half);
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  served.gate.Open();
  const std::optional<Frame> answer = peer.ReadFrame();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->requestId, 1u);
}

// A peer that closes its side after its requests still gets every answer, then the close.
void PeerThatClosesItsSide(const Served& served) {
  RawClient peer(served.port);
  for (uint64_t i = 1; i <= 3; ++i) peer.WriteBytes(Request(i, kSlow));
  peer.WriteBytes(Request(4, kHeartbeat));
  peer.ShutdownSending();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the end has been read by now
  served.gate.Open();
  EXPECT_EQ(ReadAnswers(peer, 4), 4u);
  EXPECT_TRUE(peer.WaitForClose());
}

// Large requests that wait for workers are bounded in bytes: one connection's by its share,
// all connections' together by the budget; the rest wait unread and are all answered later.
void LargeRequestsBeyondTheBudget(const Served& served) {
  constexpr std::size_t kText = 200 * 1024;
  auto alone = std::make_unique<RawClient>(served.port);
  for (uint64_t i = 1; i <= 16; ++i) alone->WriteBytes(Request(i, kHeld, kText));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LE(served.held.HandedOver(), 2u) << "one connection's share is a quarter of a megabyte";
  std::vector<std::unique_ptr<RawClient>> peers;
  for (int p = 0; p < 8; ++p) {
    peers.push_back(std::make_unique<RawClient>(served.port));
    for (uint64_t i = 1; i <= 4; ++i) peers.back()->WriteBytes(Request(i, kHeld, kText));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LE(served.held.HandedOver(), 12u) << "the budget is two megabytes";
  std::vector<std::unique_ptr<RawClient>> first;
  first.push_back(std::move(alone));
  EXPECT_TRUE(AnswerAllHeld(served, first, 16));
  EXPECT_TRUE(AnswerAllHeld(served, peers, 4)) << "answers gave the budget back to the waiting connections";
}

// The after-answer step may wait on a tool: the connection's I/O thread serves on meanwhile.
void AfterAnswerStepThatWaits(const Served& served) {
  RawClient asking(served.port);
  asking.WriteBytes(Request(1, kStep));
  ASSERT_TRUE(asking.ReadFrame());
  const auto deadline = std::chrono::steady_clock::now() + kGenerous;
  while (!served.stepStarted && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(served.stepStarted);
  RawClient other(served.port);
  other.WriteBytes(Request(2, kHeartbeat));
  EXPECT_TRUE(other.ReadFrame(std::chrono::seconds(3))) << "the I/O thread waits for the after-answer step";
  served.gate.Open();
}

void ServeCases(Listener& listener, Gate& gate, HeldWork& held, std::atomic<bool>& stepStarted) {
  const auto answer = [](CommandMessage& m) { m.document.SetInt(protocol::kResultGroup, "Answered", 0); };
  listener.RegisterHandler(kHeartbeat, answer, Dispatch::Inline);
  listener.RegisterHandler(kSlow, [&gate, answer](CommandMessage& m) {
    gate.Wait();
    answer(m);
  });
  listener.RegisterHandler(kHeld, answer, held.Executor());
  listener.RegisterHandler(kStep, [&gate, &stepStarted, answer](CommandMessage& m) {
    answer(m);
    m.afterAnswer = [&gate, &stepStarted] {
      stepStarted = true;
      gate.Wait();
    };
  });
  listener.Start("127.0.0.1", "0");
}

TEST(ListenerInFlight, AnswersAreWrittenAndReadingIsHeldBackOnlyWhereItMust) {
  const std::vector<InFlightCase> cases = {
      {"a heartbeat behind 64 requests being handled", [](ListenerOptions& o) { o.idleTimeoutMs = 300; },
       [](const Served& s) { HeartbeatBehind(s, 64); }},
      {"a heartbeat behind 100 requests, 36 of them waiting unread",
       [](ListenerOptions& o) { o.idleTimeoutMs = 300; }, [](const Served& s) { HeartbeatBehind(s, 100); }},
      {"half a frame behind a request being handled", [](ListenerOptions& o) { o.idleTimeoutMs = 300; },
       HalfFrameBehindARequestBeingHandled},
      {"a peer that closes its side after its requests", [](ListenerOptions&) {}, PeerThatClosesItsSide},
      {"large requests beyond the request budget",
       [](ListenerOptions& o) {
         o.ioThreads = 1;
         o.maxRequestBytes = 2 * 1024 * 1024;
       },
       LargeRequestsBeyondTheBudget},
      {"an after-answer step that waits", [](ListenerOptions& o) { o.ioThreads = 1; }, AfterAnswerStepThatWaits},
  };
  for (const InFlightCase& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    Gate gate;
    HeldWork held;
    std::atomic<bool> stepStarted{false};
    ListenerOptions options = TestListenerOptions(log);
    options.workerThreads = 64;
    c.tune(options);
    Listener listener(std::move(options));
    ServeCases(listener, gate, held, stepStarted);
    c.run({log, listener.BoundPort(), gate, held, stepStarted});
    gate.Open();
    held.RunUntilQuiet();
    EXPECT_TRUE(IsAnswered(listener.BoundPort(), kHeartbeat));
  }
}

}  // namespace
}  // namespace harlune::messaging::testing
