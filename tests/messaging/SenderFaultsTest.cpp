// The sender against peers that fail it: what each completion says in words, connections that a
// time-out finds dead, a connection attempt that waits on the kernel's retries, and sends given
// up before their requests were written.

#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <future>
#include <thread>

#include "MessagingTestSupport.h"
#include "platform/messaging/SendFailure.h"
#include "protocol/Protocol.h"
#include "tests/fixtures/FullBacklogPort.h"

namespace harlune::messaging::testing {
namespace {

// Tests how the sender reports and recovers from peers that misbehave on loopback. A ScriptedPeer
// thread accepts connections one at a time, reads each length-prefixed request and replies as a
// per-test script says, counting connections so a test can tell whether the sender kept a
// connection or opened a new one. Each test drives a Sender, gathers completions with Completions,
// and checks their status, failure words, whether the request was written, and the order they came
// in. Other tests use a listen queue nobody accepts from, a Listener with gated handlers, or a
// network namespace whose loopback is taken down; kShort is the time-out for sends meant to run
// out.
constexpr auto kShort = std::chrono::milliseconds(300);

TEST(SendFailureText, EachKindHasItsOwnFixedWords) {
  struct Case {
    SendFailure failure;
    const char* text;
  };
  // None maps to the empty string; every other kind has a distinct sentence. Each case passes 1
  // MiB as the second argument, which is the size the FrameTooLarge words name.
  const std::vector<Case> cases = {
      {SendFailure::None, ""},
      {SendFailure::NameNotResolved, "could not be reached: the name could not be resolved"},
      {SendFailure::NameLookupTooSlow, "could not be reached: the name could not be resolved in time"},
      {SendFailure::ConnectionRefused, "could not be reached: connection refused"},
      {SendFailure::HostUnreachable, "could not be reached: no route to the host"},
      {SendFailure::NetworkUnreachable, "could not be reached: the network is unreachable"},
      {SendFailure::ConnectFailed, "could not be reached: the connection failed"},
      {SendFailure::NoConnectionInTime, "could not be reached: no connection within the time-out"},
      {SendFailure::NoAnswerInTime, "did not answer in time"},
      {SendFailure::ClosedBeforeAnswer, "closed the connection before answering"},
      {SendFailure::LostBeforeAnswer, "lost the connection before answering"},
      {SendFailure::FrameTooLarge, "answered with something that is not an agent's answer: frame larger than 1 MiB"},
      {SendFailure::NotAFrame, "answered with something that is not an agent's answer: not a frame"},
      {SendFailure::WrongProfile, "answered with something that is not an agent's answer: wrong profile"},
      {SendFailure::RequestInsteadOfAnswer,
       "answered with something that is not an agent's answer: a request instead of an answer"},
      {SendFailure::ClosedInsideFrame,
       "answered with something that is not an agent's answer: connection closed inside a frame"},
      {SendFailure::AnswerToAnotherCommand,
       "answered with something that is not an agent's answer: the answer to another command"},
      {SendFailure::UnknownCommand, "does not know the command"},
      {SendFailure::NotSent, "was not asked: sending stopped"},
      {SendFailure::StoppedWaiting, "did not answer before sending stopped"},
  };
  for (const Case& c : cases) EXPECT_EQ(SendFailureText(c.failure, 1024 * 1024), c.text);
  // Exact multiples take the unit: 65536 is 64 x 1024, so "64 KiB", and 3145728 is 3 x 1024 x
  // 1024, so "3 MiB". 1000 is no multiple of 1024 and stays in bytes.
  EXPECT_EQ(SizeText(64 * 1024), "64 KiB");
  EXPECT_EQ(SizeText(1000), "1000 bytes");
  EXPECT_EQ(SizeText(3 * 1024 * 1024), "3 MiB");
}

// A peer on loopback that serves one connection after another and answers each request as its
// script says: bytes to write back (none: it stays silent), and whether to close afterwards.
class ScriptedPeer {
 public:
  // An empty bytes vector writes nothing; close set ends the connection after any bytes are
  // written, and the peer goes back to accepting.
  struct Reply {
    std::vector<uint8_t> bytes;
    bool close = false;
  };
  using Script = std::function<Reply(const Frame& request)>;

  // Binding with port zero lets the kernel pick a free port, which getsockname reads back. The
  // serving thread starts last, so the listener and port are set before Serve runs.
  explicit ScriptedPeer(Script script) : script_(std::move(script)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at);
    ::listen(listener_, 16);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size);
    port_ = ntohs(at.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  // Setting stop_ makes WaitReadable give up within one 20 ms poll, so Serve returns and join
  // ends. The listener is closed only after join, so the thread never polls a closed descriptor.
  ~ScriptedPeer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  // The port as text, the form Sender::Send and Listener take.
  std::string Port() const { return PortText(port_); }
  // Counted on the serving thread at each accept; atomic so the test thread can read it while the
  // peer runs.
  int Connections() const { return connections_; }

  // A well-formed answer with an empty body that echoes the request's id and command id under
  // kProfile, which is what the sender takes as answered.
  static Reply Answer(const Frame& request) {
    return {EncodeFrame(Frame{FrameKind::Answer, request.requestId, request.commandId, kProfile, {}})};
  }
  // Writes nothing and keeps the connection open, so the request stays unanswered until the sender
  // gives up on it.
  static Reply Silence(const Frame&) { return {}; }

 private:
  // Polls in 20 ms steps so a stop is noticed promptly; a poll time-out or error just loops.
  // Returns false only once stop_ is set.
  bool WaitReadable(int fd) {
    pollfd ready{fd, POLLIN, 0};
    while (!stop_)
      if (::poll(&ready, 1, 20) == 1) return true;
    return false;
  }
  // Loops over short reads. Any false result (stopping, end of stream from the sender closing, or
  // a read error) ends the current connection in Serve.
  bool ReadExactly(int fd, uint8_t* data, std::size_t size) {
    while (size > 0) {
      if (!WaitReadable(fd)) return false;
      const ssize_t got = ::read(fd, data, size);
      if (got <= 0) return false;
      data += got;
      size -= static_cast<std::size_t>(got);
    }
    return true;
  }
  // Serves a single connection at a time: the next accept happens only after the current
  // connection ends, so a second connection from the sender waits in the backlog until the first
  // is closed.
  void Serve() {
    while (WaitReadable(listener_)) {
      const int fd = ::accept(listener_, nullptr, nullptr);
      ++connections_;
      for (;;) {
        // The fixed-size header is read first; the body's length is decoded from it before the
        // body is read.
        std::array<uint8_t, kFrameHeaderBytes> header{};
        if (!ReadExactly(fd, header.data(), header.size())) break;
        std::vector<uint8_t> body(DecodeFrameLength(header));
        if (!ReadExactly(fd, body.data(), body.size())) break;
        // The script sees the decoded request, so it can answer by request id or command id.
        const Reply reply = script_(DecodeFrameBody(body));
        // A failed write ends the connection just as a close in the script does.
        if (!reply.bytes.empty() && ::write(fd, reply.bytes.data(), reply.bytes.size()) < 0) break;
        if (reply.close) break;
      }
      ::close(fd);
    }
  }

  Script script_;
  int listener_ = -1;
  uint16_t port_ = 0;
  // Shared with the serving thread; it only ever turns true, in the destructor.
  std::atomic<bool> stop_ = false;
  std::atomic<int> connections_ = 0;
  std::thread thread_;
};

// A length prefix that announces bytes, followed by that many 0xFF bytes: the length passes, but
// the body does not decode, which the sender reports as not a frame.
std::vector<uint8_t> Garbage(std::size_t bytes) {
  std::vector<uint8_t> frame = LengthPrefix(static_cast<uint32_t>(bytes));
  frame.insert(frame.end(), bytes, 0xFF);
  return frame;
}

TEST(SenderFaults, WhatCameBackInsteadOfAnAnswerIsSaidInWords) {
  // Cuts a valid answer to half its bytes, so the peer sends the start of a frame and no more.
  const auto half = [](const Frame& request) {
    std::vector<uint8_t> bytes = ScriptedPeer::Answer(request).bytes;
    bytes.resize(bytes.size() / 2);
    return bytes;
  };
  // Builds a script replying with the given kind, command id and profile while echoing the request
  // id. The sends below use command 13, so 14 gives the answer to another command.
  const auto frame = [](FrameKind kind, int32_t commandId, const std::string& profile) {
    return [=](const Frame& request) {
      return ScriptedPeer::Reply{EncodeFrame(Frame{kind, request.requestId, commandId, profile, {}})};
    };
  };
  struct Case {
    const char* name;
    ScriptedPeer::Script script;
    const char* failure;
  };
  const std::vector<Case> cases = {
      {"length over the limit", [](const Frame&) { return ScriptedPeer::Reply{LengthPrefix(2 * 1024 * 1024)}; },
       "answered with something that is not an agent's answer: frame larger than 1 MiB"},
      {"bytes that do not decode", [](const Frame&) { return ScriptedPeer::Reply{Garbage(9)}; },
       "answered with something that is not an agent's answer: not a frame"},
      {"answer of another profile", frame(FrameKind::Answer, 13, "urn:other.example:harlune"),
       "answered with something that is not an agent's answer: wrong profile"},
      {"profile rejected", frame(FrameKind::WrongProfile, 13, kProfile),
       "answered with something that is not an agent's answer: wrong profile"},
      {"a request", frame(FrameKind::Request, 13, kProfile),
       "answered with something that is not an agent's answer: a request instead of an answer"},
      {"answer of another command", frame(FrameKind::Answer, 14, kProfile),
       "answered with something that is not an agent's answer: the answer to another command"},
      {"unknown command", frame(FrameKind::UnknownCommand, 13, kProfile), "does not know the command"},
      {"closed inside a frame",
       [&](const Frame& r) {
         // Half a frame, then a close: the sender meets end of stream inside the frame.
         return ScriptedPeer::Reply{half(r), true};
       },
       "answered with something that is not an agent's answer: connection closed inside a frame"},
      {"closed without a word",
       [](const Frame&) {
         // Closes with nothing written: end of stream before any answer began.
         return ScriptedPeer::Reply{{}, true};
       },
       "closed the connection before answering"},
  };
  // Each case gets a fresh peer and sender; the sender's scope ends before Taken, so no completion
  // can still arrive.
  for (const Case& c : cases) {
    ScriptedPeer peer(c.script);
    Completions done;
    {
      Sender sender(TestSenderOptions());
      sender.Send("127.0.0.1", peer.Port(), Command(13), kGenerous, done.Handler());
      EXPECT_TRUE(done.WaitFor(1)) << c.name;
    }
    const auto all = done.Taken();
    ASSERT_EQ(all.size(), 1u) << c.name;
    EXPECT_EQ(all[0].status, SendStatus::Undeliverable) << c.name;
    EXPECT_EQ(all[0].failure, c.failure) << c.name;
    // Every case failed after the request reached the peer, since each script runs only on a
    // request it has read.
    EXPECT_TRUE(all[0].written) << c.name;
  }
}

TEST(SenderFaults, ATimeOutOnASilentConnectionEndsItAndTheNextSendConnectsAnew) {
  // Only command 4 goes unanswered, so the second send needs a working connection to be answered.
  ScriptedPeer peer(
      [](const Frame& r) { return r.commandId == 4 ? ScriptedPeer::Silence(r) : ScriptedPeer::Answer(r); });
  Completions done;
  Sender sender(TestSenderOptions());
  sender.Send("127.0.0.1", peer.Port(), Command(4), kShort, done.Handler());
  ASSERT_TRUE(done.WaitFor(1));
  sender.Send("127.0.0.1", peer.Port(), Command(13), kGenerous, done.Handler());
  ASSERT_TRUE(done.WaitFor(2));
  const auto all = done.Taken();
  EXPECT_EQ(all[0].status, SendStatus::TimedOut);
  EXPECT_EQ(all[0].failure, "did not answer in time");
  EXPECT_EQ(all[1].status, SendStatus::Answered);
  EXPECT_EQ(all[1].failure, "");
  // Two accepts: the time-out ended the silent connection, and the peer accepts the second
  // connection only after the first closes.
  EXPECT_EQ(peer.Connections(), 2);
}

TEST(SenderFaults, AShortTimeOutKeepsAConnectionThatStillOwesALongerCommand) {
  // Only command 13 is answered; 4 and 101 are left owing.
  ScriptedPeer peer(
      [](const Frame& r) { return r.commandId == 13 ? ScriptedPeer::Answer(r) : ScriptedPeer::Silence(r); });
  Completions done;
  {
    Sender sender(TestSenderOptions());
    // With a generous time-out this check stays owed on the connection for the rest of the test.
    sender.Send("127.0.0.1", peer.Port(), Command(4), kGenerous, done.Handler());  // a slow check
    sender.Send("127.0.0.1", peer.Port(), Command(101), kShort, done.Handler());   // an action
    // The first completion is the action running out after kShort.
    ASSERT_TRUE(done.WaitFor(1));
    // Answered on the connection the action timed out on, because the check still owed kept it
    // open.
    sender.Send("127.0.0.1", peer.Port(), Command(13), kGenerous, done.Handler());
    ASSERT_TRUE(done.WaitFor(2));
  }
  const auto all = done.Taken();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].commandId, 101);
  EXPECT_EQ(all[0].status, SendStatus::TimedOut);
  EXPECT_EQ(all[1].commandId, 13);
  EXPECT_EQ(all[1].status, SendStatus::Answered);
  EXPECT_EQ(all[2].commandId, 4);
  // Still owed when the sender is destroyed at the end of the scope, so it completes last with the
  // words for stopped waiting.
  EXPECT_EQ(all[2].failure, "did not answer before sending stopped");
  EXPECT_EQ(peer.Connections(), 1) << "the check still under way kept its connection";
}

TEST(SenderFaults, APeerThatStopsInsideAFrameHoldsUpOnlyUntilTheFirstTimeOut) {
  std::atomic<int> requests = 0;
  ScriptedPeer peer([&](const Frame& r) {
    ScriptedPeer::Reply reply = ScriptedPeer::Answer(r);
    // Only the first request gets half its answer; the sender is left waiting inside a frame that
    // never ends.
    if (requests++ == 0) reply.bytes.resize(reply.bytes.size() / 2);  // and then nothing more
    return reply;
  });
  Completions done;
  Sender sender(TestSenderOptions());
  // The 1200 ms time-out is what ends the wait for the rest of the half-sent frame.
  sender.Send("127.0.0.1", peer.Port(), Command(13), std::chrono::milliseconds(1200), done.Handler());
  ASSERT_TRUE(done.WaitFor(1));
  sender.Send("127.0.0.1", peer.Port(), Command(13), kGenerous, done.Handler());
  ASSERT_TRUE(done.WaitFor(2));
  const auto all = done.Taken();
  EXPECT_EQ(all[0].status, SendStatus::TimedOut);
  EXPECT_EQ(all[1].status, SendStatus::Answered);
  // The cut-off connection was ended at the time-out; the second send opened a new one and was
  // answered.
  EXPECT_EQ(peer.Connections(), 2);
}

// An agent that stops reading (its reading held back while its workers are busy) closes its
// receive window: the bytes waiting for it are not lost, and its connection stays.
TEST(SenderFaults, APeerThatStopsReadingKeepsItsConnection) {
  // Nothing ever accepts on this listener, so the kernel completes connections and data waits
  // unread.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof at;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ::listen(listener, 16);  // connections wait in the queue, never read
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size);
  const std::string port = PortText(ntohs(at.sin_port));
  Completions done;
  {
    Sender sender(TestSenderOptions());
    CommandMessage large = Command(13);
    // 32 copies of a 256 KiB parameter come to 8 MiB, so the sender's writes stall once the kernel
    // buffers fill.
    large.document.SetString(protocol::kParameterGroup, protocol::key::Folder, std::string(256 * 1024, 'x'));
    for (int i = 0; i < 32; ++i) sender.Send("127.0.0.1", port, CommandMessage(large), kGenerous, done.Handler());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    sender.Send("127.0.0.1", port, Command(13), kGenerous, done.Handler());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Within 1.7 s, no send under kGenerous completed, though writes had stalled.
    EXPECT_EQ(done.Count(), 0u) << "nothing was given up";
  }
  // With the sender gone, each queued connection is accepted and closed; a zero poll time-out
  // stops as soon as the queue is empty.
  int connections = 0;
  pollfd queued{listener, POLLIN, 0};
  while (::poll(&queued, 1, 0) == 1) {
    ::close(::accept(listener, nullptr, nullptr));
    ++connections;
  }
  ::close(listener);
  // All 33 sends shared one connection; none opened another because writing stalled.
  EXPECT_EQ(connections, 1);
}

// A connection attempt whose first packets were lost waits for the kernel's retries (1 s, then
// 3 s after the start, and so on); a send after the way is clear starts a fresh one at once.
TEST(SenderFaults, ASendAfterAStalledConnectionAttemptStartsAFreshOne) {
  // The stalled attempt described above is made against this port; Accept and WaitForQueued let
  // the test clear the way and see when a connection arrives.
  harlune::testing::FullBacklogPort port;
  Completions done;
  Sender sender(TestSenderOptions());
  sender.Send("127.0.0.1", port.Port(), Command(13), kGenerous, done.Handler());
  // 1.3 s is past the first retry at 1 s and well short of the one at 3 s.
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  port.Accept();
  sender.Send("127.0.0.1", port.Port(), Command(13), kGenerous, done.Handler());
  // Waiting 1 s puts the deadline at about 2.3 s, so a connection queued in time came from the new
  // send, not from the old attempt's retry.
  EXPECT_TRUE(port.WaitForQueued(std::chrono::milliseconds(1000)))
      << "the connection came only with the old attempt's retry, 3 s after its start";
  // Neither send completed; the stalled one and the new one both still wait under kGenerous.
  EXPECT_EQ(done.Count(), 0u);
}

TEST(SenderFaults, CancelUnwrittenEndsOnlySendsWhoseRequestsAreNotOut) {
  // The first send goes to this port, so its request cannot be written while the attempt stalls.
  harlune::testing::FullBacklogPort stalled;
  LogCapture log;
  Listener listener(TestListenerOptions(log));
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  // Command 4's handler holds until the gate opens, or 5 s at most, so its request is written but
  // its answer waits.
  listener.RegisterHandler(
      4, [opened](CommandMessage&) { opened.wait_for(std::chrono::seconds(5)); }, Dispatch::Pool);
  // Command 13 returns at once, giving the early completion that shows the listener's connection
  // is up.
  listener.RegisterHandler(
      13, [](CommandMessage&) {}, Dispatch::Pool);
  listener.Start("127.0.0.1", "0");
  const std::string port = PortText(listener.BoundPort());
  Completions done;
  Sender sender(TestSenderOptions());
  sender.Send("127.0.0.1", stalled.Port(), Command(13), kGenerous, done.Handler());
  sender.Send("127.0.0.1", port, Command(4), kGenerous, done.Handler());
  sender.Send("127.0.0.1", port, Command(13), kGenerous, done.Handler());
  ASSERT_TRUE(done.WaitFor(1));  // the heartbeat: the connection is up, the check's request out
  // Only the send to the stalled port has not written its request; the check to the listener has
  // and must keep waiting.
  sender.CancelUnwritten();
  // The cancelled send completes within 1 s, well before any time-out.
  ASSERT_TRUE(done.WaitFor(2, std::chrono::milliseconds(1000)));
  // Opening the gate lets the check's handler return, so its answer arrives and is the last
  // completion.
  gate.set_value();
  ASSERT_TRUE(done.WaitFor(3));
  const auto all = done.Taken();
  EXPECT_EQ(all[1].status, SendStatus::Undeliverable);
  EXPECT_EQ(all[1].failure, "was not asked: sending stopped");
  // written is false because its request never left the sender.
  EXPECT_FALSE(all[1].written);
  EXPECT_EQ(all[2].commandId, 4);
  EXPECT_EQ(all[2].status, SendStatus::Answered);
  EXPECT_TRUE(all[2].written);
}

// A connection a time-out ends as dead fails no other command before its own time-out: a command
// of the protocol still owed on it goes out again on the next connection (the agent may then get
// it twice, which leaves it as after once); a command outside the protocol is not sent again,
// and waits for its time-out. The peer answers a request only the second time it gets it.
TEST(SenderFaults, EndingAConnectionFailsNoCommandBeforeItsOwnTimeOut) {
  std::mutex mutex;
  // Counts deliveries per request id; the mutex guards it against the peer's thread.
  std::map<uint64_t, int> seen;  // request id -> times the peer got it
  // The first delivery of any request id is met with silence, the second with an answer.
  ScriptedPeer peer([&](const Frame& r) {
    std::lock_guard lock(mutex);
    return ++seen[r.requestId] == 1 ? ScriptedPeer::Silence(r) : ScriptedPeer::Answer(r);
  });
  const auto seenCount = [&] {
    std::lock_guard lock(mutex);
    return seen.size();
  };
  constexpr auto kTimeOut = std::chrono::milliseconds(2000);
  Completions done;
  Sender sender(TestSenderOptions());
  sender.Send("127.0.0.1", peer.Port(), Command(13), kTimeOut, done.Handler());
  // Polls for up to 500 x 20 ms, 10 s, until the first request has reached the peer.
  for (int i = 0; i < 500 && seenCount() < 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Owed on the connection when the first send's time-out ends it, with a second to go.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const auto owedFrom = std::chrono::steady_clock::now();
  // Sent on the same connection about 1 s into the first send's 2 s; when the first times out,
  // this one is still owed and goes out again on a new connection, where its second delivery is
  // answered.
  sender.Send("127.0.0.1", peer.Port(), Command(13), kTimeOut, done.Handler());
  // Command 77 is not resent once the connection is ended; it waits out its own time-out.
  sender.Send("127.0.0.1", peer.Port(), Command(77), kTimeOut, done.Handler());
  ASSERT_TRUE(done.WaitFor(3));
  const auto lastAfter = std::chrono::steady_clock::now() - owedFrom;
  const auto all = done.Taken();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].commandId, 13);
  EXPECT_EQ(all[0].status, SendStatus::TimedOut);
  EXPECT_EQ(all[1].commandId, 13);
  EXPECT_EQ(all[1].status, SendStatus::Answered) << all[1].failure;
  EXPECT_EQ(all[2].commandId, 77);
  EXPECT_EQ(all[2].status, SendStatus::TimedOut);
  EXPECT_EQ(all[2].failure, "did not answer in time");
  EXPECT_TRUE(all[2].written);
  // Started at owedFrom with a 2 s time-out, so a last completion earlier than 2 s would mean
  // ending the connection failed it early.
  EXPECT_GE(lastAfter, kTimeOut) << "failed before its own time-out";
  EXPECT_EQ(peer.Connections(), 2);
  std::lock_guard lock(mutex);
  std::vector<int> times;
  for (const auto& [id, count] : seen) times.push_back(count);
  // The map orders by request id, which follows the send order here: the first 13 once, the resent
  // 13 twice, 77 once.
  EXPECT_EQ(times, (std::vector<int>{1, 2, 1})) << "only the command of the protocol went out again";
}

// Runs body in a thread of its own inside a network namespace of its own (its loopback can be
// taken down without touching anyone else's); empty, or why it could not.
std::string InOwnNetwork(const std::function<void()>& body) {
  // Stays empty unless a step fails; the thread writes it before join returns.
  std::string why;
  std::thread([&] {
    // Only the calling thread moves into the new namespace, which is why body runs on a thread of
    // its own; this needs privilege and may fail.
    if (::unshare(CLONE_NEWNET) != 0) {
      why = std::string("no network namespace: ") + std::strerror(errno);
      return;
    }
    // A new namespace starts with its loopback down; it is brought up before body runs, and body
    // is not run if this fails.
    if (std::system("ip link set lo up") != 0) {
      why = "ip link set lo up failed";
      return;
    }
    body();
  }).join();
  return why;
}

// Loopback down loses every packet without a word to either side, as a pulled cable does; the
// connection's retransmissions back off (0.2, 0.6, 1.4, 3.0, 6.2 s...). A command given to it
// once the way is back goes out on a new connection at once, and so does the command the agent
// never had.
TEST(SenderFaults, ACommandAfterLostTrafficDoesNotQueueBehindTheRetransmissions) {
  // Separate sets for the send before the outage, the send during it, and the send after it, so
  // each can be counted alone.
  Completions first, lost, after;
  std::chrono::steady_clock::duration afterTook{};
  const std::string why = InOwnNetwork([&] {
    LogCapture log;
    Listener listener(TestListenerOptions(log));
    listener.RegisterHandler(13, [](CommandMessage&) {}, Dispatch::Inline);
    listener.Start("127.0.0.1", "0");
    const std::string port = PortText(listener.BoundPort());
    Sender sender(TestSenderOptions());
    sender.Send("127.0.0.1", port, Command(13), kGenerous, first.Handler());
    // The first answer shows the connection is up before loopback goes down.
    first.WaitFor(1);
    if (std::system("ip link set lo down") != 0) return;
    // Written into the dead link; the agent never receives it.
    sender.Send("127.0.0.1", port, Command(13), kGenerous, lost.Handler());
    // 3.5 s lets the retransmissions at 0.2, 0.6, 1.4 and 3.0 s go by; the next, at 6.2 s, is 2.7
    // s off.
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    if (std::system("ip link set lo up") != 0) return;
    const auto start = std::chrono::steady_clock::now();
    // Timed from the moment the way is clear, to show it does not wait for the next
    // retransmission.
    sender.Send("127.0.0.1", port, Command(13), kGenerous, after.Handler());
    after.WaitFor(1);
    afterTook = std::chrono::steady_clock::now() - start;
    lost.WaitFor(1);
  });
  // Without a namespace of its own the test cannot take loopback down, so it is skipped rather
  // than failed.
  if (!why.empty()) GTEST_SKIP() << why;
  ASSERT_EQ(first.Count(), 1u);
  ASSERT_EQ(after.Count(), 1u);
  EXPECT_EQ(after.Taken()[0].status, SendStatus::Answered);
  EXPECT_LT(afterTook, std::chrono::seconds(1)) << "the next retransmission was due 2.7 s later";
  ASSERT_EQ(lost.Count(), 1u);
  // Answered: the lost command was sent again after the outage and reached the agent.
  EXPECT_EQ(lost.Taken()[0].status, SendStatus::Answered) << "sent again: the agent never had it";
}

}  // namespace
}  // namespace harlune::messaging::testing
