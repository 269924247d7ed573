// Hand-made input sent with raw sockets: each bad connection is answered or closed and
// logged, and the listener goes on serving good requests.

#include <gtest/gtest.h>

#include <set>

#include "MessagingTestSupport.h"
#include "protocol/Protocol.h"

namespace harlune::messaging::testing {
namespace {

constexpr int kHeartbeat = protocol::cmd::AgentHeartBeat;

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class ListenerBadInput : public ::testing::Test {
 protected:
  void SetUp() override { StartListener(ListenerOptions{}.idleTimeoutMs); }

  // A listener of the given idle limit in place of the one running. Only the tests of the idle
  // limit shorten it: on a busy machine a peer of the others may take longer than a short limit
  // between its connect and its first bytes, which rightly closes its connection.
  void StartListener(int idleTimeoutMs) {
    listener_.reset();
    ListenerOptions options = TestListenerOptions(log_);
    options.idleTimeoutMs = idleTimeoutMs;
    listener_ = std::make_unique<Listener>(std::move(options));
    listener_->RegisterHandler(kHeartbeat, [](CommandMessage& m) {
      m.document.SetInt(protocol::kResultGroup, protocol::key::AgentReplied, 0);
    });
    listener_->Start("127.0.0.1", "0");
  }

  // A good request from a real sender is still answered.
  void ExpectStillServing() { EXPECT_TRUE(IsAnswered(Port(), kHeartbeat)); }

  uint16_t Port() const { return listener_->BoundPort(); }

  LogCapture log_;
  std::unique_ptr<Listener> listener_;
};

TEST_F(ListenerBadInput, BrokenFramesCloseTheirConnectionOnly) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* logged;
  };
  Frame answer = RequestFrame(1, kHeartbeat);
  answer.kind = FrameKind::Answer;
  const std::vector<Case> cases = {
      {"over the size cap", LengthPrefix(1024 * 1024 + 1), "exceeds the limit of 1048576 bytes"},
      {"largest length", LengthPrefix(0xffffffffu), "exceeds the limit"},
      {"malformed body", Concat(LengthPrefix(6), {1, 1, 0, 0, 0, 0}), "malformed frame"},
      {"unknown version", Concat(LengthPrefix(3), {0x47, 0x45, 0x54}), "unknown format version"},
      {"a frame that is not a request", EncodeFrame(answer), "not a request"},
  };
  for (const Case& c : cases) {
    RawClient client(Port());
    client.WriteBytes(c.bytes);
    EXPECT_TRUE(client.WaitForClose()) << c.name;
    EXPECT_TRUE(log_.WaitForLine(c.logged)) << c.name;
    ExpectStillServing();
  }
}

TEST_F(ListenerBadInput, TruncatedFrameIsLogged) {
  {
    RawClient client(Port());
    const std::vector<uint8_t> frame = EncodeFrame(RequestFrame(1, kHeartbeat));
    client.WriteBytes(std::vector<uint8_t>(frame.begin(), frame.begin() + 10));
  }  // closed inside the frame
  EXPECT_TRUE(log_.WaitForLine("truncated frame"));
  ExpectStillServing();
}

TEST_F(ListenerBadInput, RejectedRequestsAreAnsweredAndTheConnectionStaysOpen) {
  struct Case {
    const char* name;
    Frame request;
    FrameKind expected;
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"wrong profile", RequestFrame(5, kHeartbeat, "urn:evil.example:harlune\n"), FrameKind::WrongProfile,
       "wrong profile id \"urn:evil.example:harlune?\""},
      {"unknown command", RequestFrame(6, 999), FrameKind::UnknownCommand, "Request for command 999"},
  };
  for (const Case& c : cases) {
    RawClient client(Port());
    client.WriteBytes(EncodeFrame(c.request));
    const auto rejection = client.ReadFrame();
    ASSERT_TRUE(rejection) << c.name;
    EXPECT_EQ(rejection->kind, c.expected) << c.name;
    EXPECT_EQ(rejection->requestId, c.request.requestId) << c.name;

    client.WriteBytes(EncodeFrame(RequestFrame(7, kHeartbeat)));
    const auto answer = client.ReadFrame();
    ASSERT_TRUE(answer) << c.name;
    EXPECT_EQ(answer->kind, FrameKind::Answer);
    EXPECT_EQ(answer->requestId, 7u);
    EXPECT_EQ(answer->document.ReadInt(protocol::kResultGroup, protocol::key::AgentReplied, 2), 0);
    EXPECT_TRUE(log_.WaitForLine(c.logged)) << c.name;  // a second line of its kind may wait a second
  }
}

TEST_F(ListenerBadInput, SilentAndStalledConnectionsTimeOut) {
  StartListener(300);
  RawClient silent(Port());
  RawClient stalled(Port());
  stalled.WriteBytes({3, 0});
  EXPECT_TRUE(silent.WaitForClose());
  EXPECT_TRUE(stalled.WaitForClose());
  EXPECT_TRUE(log_.WaitForLine("nothing received for 300 ms"));
  EXPECT_TRUE(log_.WaitForLine("frame left unfinished for 300 ms"));
  ExpectStillServing();
}

TEST_F(ListenerBadInput, ManyRequestsInOneWriteAreAllAnswered) {
  RawClient client(Port());
  std::vector<uint8_t> burst;
  constexpr uint64_t kRequests = 200;  // more than a connection may have in flight at once
  for (uint64_t id = 1; id <= kRequests; ++id)
    burst = Concat(std::move(burst), EncodeFrame(RequestFrame(id, kHeartbeat)));
  client.WriteBytes(burst);
  std::set<uint64_t> answered;
  for (uint64_t i = 0; i < kRequests; ++i) {
    const auto answer = client.ReadFrame();
    ASSERT_TRUE(answer);
    answered.insert(answer->requestId);
  }
  EXPECT_EQ(answered.size(), kRequests);
}

}  // namespace
}  // namespace harlune::messaging::testing
