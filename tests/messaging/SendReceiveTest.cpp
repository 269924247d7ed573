// A real Listener and a real Sender over 127.0.0.1: answers, time-outs, undeliverable sends,
// concurrency and the rule that deployment credentials stay on the sending side.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <set>
#include <thread>

#include "MessagingTestSupport.h"
#include "protocol/Protocol.h"

namespace harlune::messaging::testing {
namespace {

namespace key = protocol::key;
constexpr std::string_view kParameter = protocol::kParameterGroup;
constexpr std::string_view kResult = protocol::kResultGroup;
// The short send timeout, used to make one request time out while its handler is still blocked.
constexpr auto kShort = std::chrono::milliseconds(300);

// A gate that blocked handlers wait on; it opens by itself after a while so that a failing
// test cannot hang. Handlers hold it by shared pointer, so it outlives every one of them.
class Gate {
 public:
  // Open may be called only once, because std::promise throws on a second set_value.
  void Open() { opened_.set_value(); }
  // Returns after two seconds even if the gate was never opened, so a failing test's handlers
  // still finish.
  void Wait() { future_.wait_for(std::chrono::seconds(2)); }

 private:
  std::promise<void> opened_;
  // Declared after opened_ because members are built in declaration order, and the future must
  // come from an already constructed promise.
  std::shared_future<void> future_ = opened_.get_future().share();
};

class SendReceive : public ::testing::Test {
 protected:
  // Handlers must be added with Handle before Start: Start replays handlers_ into a new listener
  // and then starts it. ListenerStart shows that registering on a started listener throws.
  void Start(ListenerOptions options) {
    listener_ = std::make_unique<Listener>(std::move(options));
    for (auto& [id, handler, dispatch] : handlers_) listener_->RegisterHandler(id, handler, dispatch);
    listener_->Start("127.0.0.1", "0");
    // Binding port 0 lets the system choose a port. BoundPort reports the chosen one, kept as text
    // for Send.
    port_ = PortText(listener_->BoundPort());
  }
  void Start() { Start(TestListenerOptions(log_)); }
  void Handle(int32_t id, CommandHandler handler, Dispatch dispatch = Dispatch::Pool) {
    handlers_.push_back({id, std::move(handler), dispatch});
  }
  void Send(Sender& sender, CommandMessage message, std::chrono::milliseconds timeout = kGenerous) {
    // Every send of the fixture completes into the one completions_, so tests read completions in
    // arrival order.
    sender.Send("127.0.0.1", port_, std::move(message), timeout, completions_.Handler());
  }

  struct Registration {
    int32_t id;
    CommandHandler handler;
    Dispatch dispatch;
  };
  std::vector<Registration> handlers_;
  LogCapture log_;
  Completions completions_;
  // Declared after log_ and completions_, so it is destroyed before them and never logs into a
  // destroyed LogCapture.
  std::unique_ptr<Listener> listener_;
  std::string port_;
};

TEST_F(SendReceive, AnswerCarriesAllThreeTypesAndAbsentKeysReadAsDefaults) {
  Handle(42, [](CommandMessage& m) {
    const Document& d = m.document;
    // -21 doubled gives -42. Each read's default applies only when the key is absent from the
    // request.
    m.document.SetInt(kResult, "Twice", d.ReadInt(kParameter, "Number", 0) * 2);
    m.document.SetString(kResult, "Upper", d.ReadString(kParameter, "Text", "") + "!");
    m.document.SetBool(kResult, "Not", !d.ReadBool(kParameter, "Flag", true));
    // Attempts is never sent, so the default 4 is what the answer carries.
    m.document.SetInt(kResult, "AbsentRead", d.ReadInt(kParameter, "Attempts", 4));
  });
  Start();
  Sender sender(TestSenderOptions());
  CommandMessage message{42, {}, {}};
  message.document.SetInt(kParameter, "Number", -21);
  message.document.SetString(kParameter, "Text", "héllo");
  message.document.SetBool(kParameter, "Flag", false);
  Send(sender, message);

  ASSERT_TRUE(completions_.WaitFor(1));
  const Completion c = completions_.Taken().at(0);
  EXPECT_EQ(c.status, SendStatus::Answered);
  EXPECT_EQ(c.commandId, 42);
  // The answer's Parameter group equals the request's, so the handler's reads saw exactly what was
  // sent.
  EXPECT_EQ(c.document.GetGroup(kParameter), message.document.GetGroup(kParameter));
  EXPECT_EQ(c.document.ReadInt(kResult, "Twice", 0), -42);
  EXPECT_EQ(c.document.ReadString(kResult, "Upper", ""), "héllo!");
  EXPECT_TRUE(c.document.ReadBool(kResult, "Not", false));
  EXPECT_EQ(c.document.ReadInt(kResult, "AbsentRead", 0), 4);
  // A key written in no group reads as the caller's default.
  EXPECT_EQ(c.document.ReadInt(kResult, "NeverWritten", -1), -1);
}

TEST(WireCopy, BlanksOnlyTheDeploymentCredentialsThatArePresent) {
  Document action;
  action.SetInt(kParameter, key::ActionType, 4);
  action.SetInt(kParameter, key::AgentId, 3);
  action.SetInt(kParameter, key::DepType, 3);
  action.SetString(kParameter, key::DepUserName, "admin");
  action.SetString(kParameter, key::DepPassword, "s3cret");
  action.SetString(kResult, key::DepPassword, "kept");

  // Five keys go into the Parameter group. The copy keeps all five but empties the two credential
  // strings, leaves DepType, and does not touch a Result key of the same name.
  const Document wire = WireCopyOf(action);
  EXPECT_EQ(wire.GetGroup(kParameter).size(), 5u);
  EXPECT_EQ(wire.ReadString(kParameter, key::DepUserName, "x"), "");
  EXPECT_EQ(wire.ReadString(kParameter, key::DepPassword, "x"), "");
  EXPECT_EQ(wire.ReadInt(kParameter, key::DepType, 0), 3);
  EXPECT_EQ(wire.ReadString(kResult, key::DepPassword, ""), "kept");

  Document job;
  job.SetInt(kParameter, key::JobId, 1);
  // A document without credential keys is copied unchanged; blanking adds no keys.
  EXPECT_EQ(WireCopyOf(job), job);
}

TEST_F(SendReceive, DeploymentCredentialsNeverReachThePeerButComeBackLocally) {
  auto seen = std::make_shared<std::promise<Group>>();
  Handle(protocol::cmd::ShutdownAgent, [seen](CommandMessage& m) {
    // Records the Parameter group exactly as it arrived over the wire, before the handler changes
    // it.
    seen->set_value(m.document.GetGroup(kParameter));
    // A peer that writes into "Parameter" cannot change what the sender gets back.
    m.document.SetString(kParameter, key::DepPassword, "forged");
    m.document.SetInt(kResult, key::AgentShuttingDown, 0);
  });
  Start();
  Sender sender(TestSenderOptions());
  CommandMessage message{protocol::cmd::ShutdownAgent, {}, {}};
  message.document.SetInt(kParameter, key::ActionType, 4);
  message.document.SetInt(kParameter, key::AgentId, 9);
  message.document.SetInt(kParameter, key::DepType, 3);
  message.document.SetString(kParameter, key::DepUserName, "admin");
  message.document.SetString(kParameter, key::DepPassword, "s3cret");
  Send(sender, message);

  // Blocks until the handler has run, so the checks below see the wire copy.
  const Group onTheWire = seen->get_future().get();
  EXPECT_EQ(onTheWire.size(), 5u);
  ASSERT_TRUE(onTheWire.Contains(key::DepUserName) && onTheWire.Contains(key::DepPassword));
  EXPECT_EQ(*onTheWire.Find(key::DepUserName), Value(std::string()));
  EXPECT_EQ(*onTheWire.Find(key::DepPassword), Value(std::string()));
  ASSERT_TRUE(completions_.WaitFor(1));
  const Completion c = completions_.Taken().at(0);
  EXPECT_EQ(c.status, SendStatus::Answered);
  // The completion carries the sender's own Parameter values, neither the forged password nor the
  // blanked strings from the answer.
  EXPECT_EQ(c.document.ReadString(kParameter, key::DepUserName, ""), "admin");
  EXPECT_EQ(c.document.ReadString(kParameter, key::DepPassword, ""), "s3cret");
  EXPECT_EQ(c.document.ReadInt(kResult, key::AgentShuttingDown, -1), 0);
}

TEST_F(SendReceive, TimeOutCompletesOnceAndTheLateAnswerIsDropped) {
  auto gate = std::make_shared<Gate>();
  // afterAnswer runs only once an answer is written. Waiting for both countdowns means the late
  // answer has reached the connection before command 13 is sent.
  auto answersWritten = std::make_shared<std::latch>(2);
  Handle(4, [gate, answersWritten](CommandMessage& m) {
    gate->Wait();
    m.document.SetInt(kResult, key::FolderSize, 1);
    m.afterAnswer = [answersWritten] { answersWritten->count_down(); };
  });
  Handle(13, [](CommandMessage& m) { m.document.SetInt(kResult, key::AgentReplied, 0); });
  Start();
  {
    Sender sender(TestSenderOptions());
    // This send times out after 300 ms while its handler still waits at the gate.
    Send(sender, Command(4), kShort);
    Send(sender, Command(4));  // still owed with its longer time-out, so the connection stays
    // The first completion is that timeout, before either handler has been released.
    ASSERT_TRUE(completions_.WaitFor(1));
    gate->Open();
    answersWritten->wait();
    ASSERT_TRUE(completions_.WaitFor(2));
    // On the same connection this answer comes after the late one.
    Send(sender, Command(13));
    ASSERT_TRUE(completions_.WaitFor(3));
  }
  const auto all = completions_.Taken();
  ASSERT_EQ(all.size(), 3u);
  // Even the timed-out completion carries the request's AgentId 7 from Command, and it has no
  // Result group.
  EXPECT_EQ(all[0].status, SendStatus::TimedOut);
  EXPECT_EQ(all[0].failure, "did not answer in time");
  EXPECT_EQ(all[0].document.ReadInt(kParameter, key::AgentId, -1), 7);
  EXPECT_FALSE(all[0].document.HasGroup(kResult));
  EXPECT_EQ(all[1].status, SendStatus::Answered);
  EXPECT_EQ(all[1].commandId, 4);
  EXPECT_EQ(all[2].status, SendStatus::Answered);
  EXPECT_EQ(all[2].commandId, 13);
}

// A peer that accepts one connection, reads a little and closes it.
class ClosingPeer {
 public:
  // Port 0 gives a free port. The thread accepts one connection, reads four bytes, and closes the
  // socket when it leaves scope.
  ClosingPeer() : acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    thread_ = std::thread([this] {
      asio::ip::tcp::socket socket(io_);
      acceptor_.accept(socket);
      std::array<uint8_t, 4> some{};
      asio::error_code ignored;
      asio::read(socket, asio::buffer(some), ignored);
    });
  }
  // Joining blocks until the thread has accepted and read, so each ClosingPeer must be connected
  // to once.
  ~ClosingPeer() { thread_.join(); }
  std::string Port() const { return PortText(acceptor_.local_endpoint().port()); }

 private:
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::thread thread_;
};

// A peer that answers the first request, then closes that connection when the next request
// comes (as a listener does that closed an idle connection just as the request went out), and
// on a second connection answers the request again or closes at once.
class DroppingPeer {
 public:
  explicit DroppingPeer(bool answerOnSecondConnection)
      : acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    thread_ = std::thread([this, answerOnSecondConnection] {
      asio::error_code ignored;
      {
        asio::ip::tcp::socket first(io_);
        acceptor_.accept(first);
        Answer(first, ReadRequest(first));
        ReadRequest(first);  // then drop it unanswered
      }
      asio::ip::tcp::socket second(io_);
      acceptor_.accept(second);
      const Frame again = ReadRequest(second);
      // Counts the request seen on the second connection; the test expects exactly one resend.
      ++resentRequests_;
      if (!answerOnSecondConnection) return;  // dropped again: no third try
      Answer(second, again);
      ReadRequest(second);  // until the sender goes away
    });
  }
  ~DroppingPeer() { thread_.join(); }
  std::string Port() const { return PortText(acceptor_.local_endpoint().port()); }
  int ResentRequests() const { return resentRequests_; }

 private:
  // Returns a default Frame on a read error. The final ReadRequest calls use this to block until
  // the sender closes.
  static Frame ReadRequest(asio::ip::tcp::socket& socket) {
    std::array<uint8_t, kFrameHeaderBytes> header{};
    asio::error_code ec;
    asio::read(socket, asio::buffer(header), ec);
    if (ec) return {};
    std::vector<uint8_t> body(DecodeFrameLength(header));
    asio::read(socket, asio::buffer(body), ec);
    return ec ? Frame{} : DecodeFrameBody(body);
  }
  // Answers with the request's id and command and an empty document, under kProfile, so the sender
  // takes it as a valid answer.
  static void Answer(asio::ip::tcp::socket& socket, const Frame& request) {
    asio::error_code ignored;
    asio::write(socket,
                asio::buffer(EncodeFrame(
                    Frame{FrameKind::Answer, request.requestId, request.commandId, kProfile, {}})),
                ignored);
  }

  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  // Atomic because the peer thread writes it while the test thread reads it.
  std::atomic<int> resentRequests_ = 0;
  std::thread thread_;
};

TEST(SenderReuse, RequestLostOnAReusedConnectionIsSentOnceMoreOnANewOne) {
  // Runs twice: in one run the resent request is answered, in the other the second connection is
  // dropped as well and must end Undeliverable after a single resend.
  for (bool answerAgain : {true, false}) {
    DroppingPeer peer(answerAgain);
    Completions done;
    {
      Sender sender(TestSenderOptions());
      sender.Send("127.0.0.1", peer.Port(), Command(13), kGenerous, done.Handler());
      ASSERT_TRUE(done.WaitFor(1));
      sender.Send("127.0.0.1", peer.Port(), Command(13), kGenerous, done.Handler());
      ASSERT_TRUE(done.WaitFor(2));
    }
    const auto all = done.Taken();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].status, SendStatus::Answered);
    EXPECT_EQ(all[1].status, answerAgain ? SendStatus::Answered : SendStatus::Undeliverable);
    EXPECT_EQ(peer.ResentRequests(), 1);
  }
}

TEST_F(SendReceive, UndeliverableSendsCompleteExactlyOnce) {
  Handle(13, [](CommandMessage&) {});
  ListenerOptions options = TestListenerOptions(log_);
  // A listener with another profile answers the wrong-profile case, so the sender rejects its
  // otherwise valid answer.
  options.profileId = "urn:other.example:harlune";
  Start(options);
  ClosingPeer closingPeer;
  struct Case {
    const char* name;
    std::string host;
    std::string port;
    int32_t command;
    const char* failure;
  };
  const std::vector<Case> cases = {
      {"closed port", "127.0.0.1", ClosedPort(), 13, "could not be reached: connection refused"},
      {"unresolvable host", "no-such-host.invalid", "40130", 13,
       "could not be reached: the name could not be resolved"},
      // It closes with the request's rest unread, so the connection ends with a reset.
      {"peer closes the connection", "127.0.0.1", closingPeer.Port(), 13, "lost the connection before answering"},
      {"wrong profile", "127.0.0.1", port_, 13,
       "answered with something that is not an agent's answer: wrong profile"},
  };
  // Each case uses its own Sender and Completions, so exactly one completion per case can be
  // counted.
  for (const Case& c : cases) {
    Completions done;
    {
      Sender sender(TestSenderOptions());
      sender.Send(c.host, c.port, Command(c.command), kGenerous, done.Handler());
      EXPECT_TRUE(done.WaitFor(1)) << c.name;
    }  // destroying the sender would complete anything still pending
    const auto all = done.Taken();
    ASSERT_EQ(all.size(), 1u) << c.name;
    EXPECT_EQ(all[0].status, SendStatus::Undeliverable) << c.name;
    EXPECT_EQ(all[0].failure, c.failure) << c.name;
    // Even failed sends return the request's own document.
    EXPECT_EQ(all[0].document.ReadInt(kParameter, key::AgentId, -1), 7) << c.name;
    EXPECT_FALSE(all[0].document.HasGroup(kResult)) << c.name;
  }
}

TEST_F(SendReceive, UnknownCommandIsUndeliverable) {
  Start();
  Sender sender(TestSenderOptions());
  // No handler is registered, so the listener does not know command 77.
  Send(sender, Command(77));
  ASSERT_TRUE(completions_.WaitFor(1));
  EXPECT_EQ(completions_.Taken().at(0).status, SendStatus::Undeliverable);
  EXPECT_EQ(completions_.Taken().at(0).failure, "does not know the command");
  EXPECT_TRUE(log_.WaitForLine("unknown command id"));
}

TEST_F(SendReceive, HundredConcurrentSendsEachGetTheirOwnAnswer) {
  Handle(13, [](CommandMessage& m) {
    const int64_t value = m.document.ReadInt(kParameter, "Value", -1);
    // Every third value sleeps 0 to 6 ms, so answers come back out of order. The Echo key lets
    // each completion be matched to its own request.
    if (value % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(value % 7));
    m.document.SetInt(kResult, "Echo", value);
  });
  Start();
  constexpr int kSends = 100;
  {
    Sender sender(TestSenderOptions());
    std::vector<std::thread> senders;
    // Four threads split the 100 values by i mod 4 and send through the one shared Sender.
    for (int t = 0; t < 4; ++t)
      senders.emplace_back([&, t] {
        for (int i = t; i < kSends; i += 4) {
          CommandMessage message{13, {}, {}};
          message.document.SetInt(kParameter, "Value", i);
          Send(sender, message);
        }
      });
    for (auto& thread : senders) thread.join();
    ASSERT_TRUE(completions_.WaitFor(kSends));
  }
  std::set<int64_t> values;
  for (const Completion& c : completions_.Taken()) {
    ASSERT_EQ(c.status, SendStatus::Answered);
    EXPECT_EQ(c.document.ReadInt(kResult, "Echo", -2), c.document.ReadInt(kParameter, "Value", -3));
    values.insert(c.document.ReadInt(kParameter, "Value", -1));
  }
  // 100 distinct values show that each send completed once, with its own answer.
  EXPECT_EQ(values.size(), static_cast<std::size_t>(kSends));
}

struct SlowCase {
  const char* name;
  std::size_t workerThreads;
  Dispatch heartbeatDispatch;
  int slowHandlersRunning;  // how many slow handlers the pool can run at once
};

class SlowChecks : public SendReceive, public ::testing::WithParamInterface<SlowCase> {};

TEST_P(SlowChecks, DoNotDelayTheHeartbeat) {
  const SlowCase& param = GetParam();
  auto gate = std::make_shared<Gate>();
  // The latch opens only when as many slow handlers are running as the pool can run, so the
  // heartbeat is sent while they all block.
  auto running = std::make_shared<std::latch>(param.slowHandlersRunning);
  auto finished = std::make_shared<std::atomic<int>>(0);
  Handle(4, [gate, running, finished](CommandMessage&) {
    running->count_down();
    gate->Wait();
    ++*finished;
  });
  Handle(
      13, [](CommandMessage& m) { m.document.SetInt(kResult, key::AgentReplied, 0); },
      param.heartbeatDispatch);
  ListenerOptions options = TestListenerOptions(log_);
  options.workerThreads = param.workerThreads;
  Start(options);

  Sender sender(TestSenderOptions());
  // With 2 workers, two of the eight checks run and six wait in the pool's queue.
  for (int i = 0; i < 8; ++i) Send(sender, Command(4));
  running->wait();
  Completions heartbeat;
  sender.Send("127.0.0.1", port_, Command(13), kGenerous, heartbeat.Handler());
  ASSERT_TRUE(heartbeat.WaitFor(1));
  // A nonzero count would mean the heartbeat was only answered after the gate released a slow
  // check.
  EXPECT_EQ(finished->load(), 0) << "the heartbeat waited for a slow check";
  EXPECT_EQ(heartbeat.Taken().at(0).document.ReadInt(kResult, key::AgentReplied, 2), 0);
  gate->Open();
  EXPECT_TRUE(completions_.WaitFor(8));
}

// With 16 workers, eight slow checks leave room for a pooled heartbeat. With 2 workers both are
// busy, so only an inline heartbeat can be answered before the gate opens.
INSTANTIATE_TEST_SUITE_P(
    Pool, SlowChecks,
    ::testing::Values(SlowCase{"PooledHeartbeatBesideEightSlowChecks", 16, Dispatch::Pool, 8},
                      SlowCase{"InlineHeartbeatWhileThePoolIsFull", 2, Dispatch::Inline, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SendReceive, DestroyingTheSenderCompletesPendingSendsAsUndeliverable) {
  auto gate = std::make_shared<Gate>();
  // All three handlers must be running, so none has answered when the sender is destroyed.
  auto running = std::make_shared<std::latch>(3);
  Handle(4, [gate, running](CommandMessage&) {
    running->count_down();
    gate->Wait();
  });
  Start();
  {
    Sender sender(TestSenderOptions());
    for (int i = 0; i < 3; ++i) Send(sender, Command(4));
    running->wait();
  }
  // Taken is read without waiting, so the three completions must have been delivered while the
  // sender was being destroyed.
  const auto all = completions_.Taken();
  ASSERT_EQ(all.size(), 3u);
  for (const Completion& c : all) EXPECT_EQ(c.status, SendStatus::Undeliverable);
  gate->Open();
}

TEST_F(SendReceive, CompletionsRunThroughTheExecutor) {
  Handle(13, [](CommandMessage&) {});
  Start();
  std::mutex mutex;
  std::vector<std::function<void()>> posted;
  SenderOptions options = TestSenderOptions();
  // Completions are stored here instead of being run, so completions_ stays empty until the test
  // runs them itself.
  options.executor = [&](std::function<void()> work) {
    std::lock_guard lock(mutex);
    posted.push_back(std::move(work));
  };
  {
    Sender sender(options);
    Send(sender, Command(13));
    Send(sender, Command(13));
  }  // the answered one and the one cut off are both handed over
  EXPECT_EQ(completions_.Count(), 0u);
  ASSERT_EQ(posted.size(), 2u);
  // Running the posted work delivers each completion on this thread.
  for (auto& work : posted) work();
  EXPECT_EQ(completions_.Count(), 2u);
}

TEST_F(SendReceive, ReconnectsAfterTheListenerClosedAnIdleConnection) {
  Handle(13, [](CommandMessage&) {});
  ListenerOptions options = TestListenerOptions(log_);
  // A 200 ms idle limit makes the listener close the connection between the two sends.
  options.idleTimeoutMs = 200;
  Start(options);
  Sender sender(TestSenderOptions());
  Send(sender, Command(13));
  ASSERT_TRUE(completions_.WaitFor(1));
  // Waiting for the listener's idle-close line means the second send finds that connection already
  // closed, so the sender must connect again.
  ASSERT_TRUE(log_.WaitForLine("nothing received"));
  Send(sender, Command(13));
  ASSERT_TRUE(completions_.WaitFor(2));
  for (const Completion& c : completions_.Taken()) EXPECT_EQ(c.status, SendStatus::Answered);
}

TEST_F(SendReceive, FailingHandlerIsLoggedAndItsAnswerStillGoesBack) {
  Handle(6, [](CommandMessage& m) {
    m.document.SetInt(kResult, key::DiskSize, 100);
    // The throw comes after DiskSize was set. The value already written is still answered, and
    // DiskFree, never set, reads as its default.
    throw std::runtime_error("disk gone");
  });
  Start();
  Sender sender(TestSenderOptions());
  Send(sender, Command(6));
  ASSERT_TRUE(completions_.WaitFor(1));
  const Completion c = completions_.Taken().at(0);
  EXPECT_EQ(c.status, SendStatus::Answered);
  EXPECT_EQ(c.document.ReadInt(kResult, key::DiskSize, -1), 100);
  EXPECT_EQ(c.document.ReadInt(kResult, key::DiskFree, -1), -1);
  EXPECT_TRUE(log_.WaitForLine("Handler of command 6 failed: disk gone"));
}

TEST_F(SendReceive, AfterAnswerRunsOnceTheAnswerIsWrittenAndMayNotStopTheListener) {
  auto afterAnswer = std::make_shared<std::promise<bool>>();
  Handle(104, [this, afterAnswer](CommandMessage& m) {
    m.document.SetInt(kResult, key::AgentShuttingDown, 0);
    m.afterAnswer = [this, afterAnswer] {
      afterAnswer->set_value(true);
      // This runs on one of the listener's own threads, so the Stop is refused and only logged.
      // The listener keeps listening until the test's own Stop.
      listener_->Stop();
    };
  });
  Start();
  Sender sender(TestSenderOptions());
  Send(sender, Command(104));
  EXPECT_TRUE(afterAnswer->get_future().get());
  ASSERT_TRUE(completions_.WaitFor(1));
  EXPECT_EQ(completions_.Taken().at(0).status, SendStatus::Answered);
  EXPECT_TRUE(log_.WaitForLine("cannot be stopped from one of its own threads"));
  EXPECT_TRUE(listener_->IsListening());
  listener_->Stop();
  EXPECT_FALSE(listener_->IsListening());
}

TEST(SenderArguments, SendsThatCannotStartRaise) {
  Sender sender(TestSenderOptions());
  auto send = [&](const std::string& host, const std::string& port, int timeoutMs) {
    sender.Send(host, port, Command(13), std::chrono::milliseconds(timeoutMs), [](Completion) {});
  };
  EXPECT_THROW(send("", "40130", 100), std::invalid_argument);
  // Empty, zero, out-of-range, negative, trailing-text and named ports are all rejected before
  // anything is sent.
  for (const char* port : {"", "0", "65536", "-1", "40130x", "http"})
    EXPECT_THROW(send("127.0.0.1", port, 100), std::invalid_argument) << port;
  // A zero timeout is rejected as well.
  EXPECT_THROW(send("127.0.0.1", "40130", 0), std::invalid_argument);

  CommandMessage huge = Command(13);
  // A one-megabyte parameter makes Send raise runtime_error rather than complete.
  huge.document.SetString(kParameter, "Blob", std::string(1024 * 1024, 'x'));
  EXPECT_THROW(sender.Send("127.0.0.1", "40130", huge, kGenerous, [](Completion) {}), std::runtime_error);
}

TEST(ListenerStart, BusyPortRaisesWithTheAddress) {
  LogCapture log;
  Listener first(TestListenerOptions(log));
  first.Start("127.0.0.1", "0");
  Listener second(TestListenerOptions(log));
  const std::string port = PortText(first.BoundPort());
  try {
    // Asks for the very port the first listener holds.
    second.Start("127.0.0.1", port);
    ADD_FAILURE() << "second listener started";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("Unable to listen on 127.0.0.1:" + port), std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(second.IsListening());
  // The first listener has started, so registering a handler on it throws.
  EXPECT_THROW(first.RegisterHandler(13, [](CommandMessage&) {}), std::logic_error);
}

}  // namespace
}  // namespace harlune::messaging::testing
