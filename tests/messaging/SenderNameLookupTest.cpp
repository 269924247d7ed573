// Sends to names that a name server never answers: the sender looks names up beside each other on
// a bounded set of threads, once for every send waiting for a name, answers names of the hosts
// file at once, never looks up a numeric address, and waits for no lookup when it goes. And a
// name with more than one address: each is tried, the first to connect serves.
// Each test runs in a thread of its own inside a private mount namespace whose /etc/resolv.conf
// names a local UDP socket nobody reads (the machine's own file is left alone); without the rights
// for that the tests are skipped.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

#include "MessagingTestSupport.h"
#include "platform/messaging/NameLookups.h"
#include "tests/fixtures/FullBacklogPort.h"

namespace harlune::messaging::testing {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kLookupSeconds = 1;  // how long glibc waits for the silent name server
const std::string kSlowName = "hl-slow-pc";

int ThreadCount() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

class SenderNameLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    listener_.RegisterHandler(
        13, [](CommandMessage&) {}, Dispatch::Inline);
    listener_.Start("127.0.0.1", "0");
    port_ = PortText(listener_.BoundPort());
  }
  void TearDown() override {
    if (nameServer_ >= 0) ::close(nameServer_);
  }

  // Runs body in a thread whose name lookups go to the silent name server, and whose hosts file,
  // when given, is hostsText (read first, before any name server); empty, or why not. Returns
  // once the lookups body left under way have ended: their threads hold the resolver's buffers.
  std::string WithSilentNameServer(const std::function<void()>& body, const std::string& hostsText = {}) {
    std::string why = BindSilentNameServer();
    if (!why.empty()) return why;
    const int threadsBefore = ThreadCount();
    std::thread([&] {
      if (::unshare(CLONE_NEWNS) != 0) {
        why = std::string("no mount namespace: ") + std::strerror(errno);
        return;
      }
      if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why = std::string("cannot make the mounts private: ") + std::strerror(errno);
        return;
      }
      why = MountText("/etc/resolv.conf", "nameserver " + nameServerAddress_ + "\noptions timeout:" +
                                              std::to_string(kLookupSeconds) + " attempts:1\n");
      if (why.empty() && !hostsText.empty()) why = MountText("/etc/hosts", hostsText);
      if (why.empty() && !hostsText.empty()) why = MountText("/etc/nsswitch.conf", "hosts: files dns\n");
      if (why.empty()) body();
    }).join();
    // Bounded: a lookup ends after kLookupSeconds.
    const Clock::time_point until = Clock::now() + std::chrono::seconds(60);
    while (ThreadCount() > threadsBefore && Clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return why;
  }

  LogCapture log_;
  Listener listener_{TestListenerOptions(log_)};
  std::string port_;

 private:
  // A UDP socket on port 53 of a loopback address of its own, never read: queries to it are
  // neither answered nor refused.
  std::string BindSilentNameServer() {
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 8; ++attempt) {
      nameServerAddress_ =
          "127." + std::to_string(20 + random() % 200) + "." + std::to_string(1 + random() % 250) + ".53";
      nameServer_ = ::socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in at{};
      at.sin_family = AF_INET;
      at.sin_port = htons(53);
      ::inet_pton(AF_INET, nameServerAddress_.c_str(), &at.sin_addr);
      if (::bind(nameServer_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) return {};
      const int error = errno;
      ::close(nameServer_);
      nameServer_ = -1;
      if (error != EADDRINUSE) return std::string("cannot bind a name server on port 53: ") + std::strerror(error);
    }
    return "no free loopback address for a name server";
  }
  // Puts a file of this text over path for the calling thread's mount namespace; empty, or why not.
  static std::string MountText(const char* path, const std::string& text) {
    char file[] = "/tmp/hl-etc-XXXXXX";
    const int fd = ::mkstemp(file);
    const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0) ::close(fd);
    const bool mounted = written && ::mount(file, path, nullptr, MS_BIND, nullptr) == 0;
    const int error = errno;
    ::unlink(file);  // the mount keeps it
    return mounted ? std::string() : std::string("cannot bind-mount ") + path + ": " + std::strerror(error);
  }
  int nameServer_ = -1;
  std::string nameServerAddress_;
};

TEST_F(SenderNameLookup, ASlowNameDelaysOnlyItsOwnSendsAndEndsUndeliverableInWords) {
  Completions slow, others;
  Clock::duration othersTook{}, slowTook{};
  bool slowPendingMeanwhile = false;
  const std::string why = WithSilentNameServer([&] {
    Sender sender(TestSenderOptions());
    const Clock::time_point start = Clock::now();
    sender.Send(kSlowName, port_, Command(13), kGenerous, slow.Handler());
    for (const char* host : {"127.0.0.1", "localhost", "::1"})
      sender.Send(host, port_, Command(13), kGenerous, others.Handler());
    others.WaitFor(3);
    othersTook = Clock::now() - start;
    slowPendingMeanwhile = slow.Count() == 0;
    slow.WaitFor(1);
    slowTook = Clock::now() - start;
  });
  if (!why.empty()) GTEST_SKIP() << why;
  EXPECT_TRUE(slowPendingMeanwhile);
  EXPECT_LT(othersTook, std::chrono::seconds(kLookupSeconds)) << "no send waited for the slow lookup";
  const auto done = others.Taken();
  ASSERT_EQ(done.size(), 3u);
  // Nothing listens on ::1: refused or unreachable at once, never looked up.
  int answered = 0;
  for (const Completion& c : done) {
    if (c.status == SendStatus::Answered) {
      ++answered;
      continue;
    }
    EXPECT_EQ(c.status, SendStatus::Undeliverable);
    EXPECT_EQ(c.failure.find("name"), std::string::npos) << c.failure;
  }
  EXPECT_EQ(answered, 2);
  const auto ended = slow.Taken();
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].status, SendStatus::Undeliverable);
  EXPECT_EQ(ended[0].failure, "could not be reached: the name could not be resolved");
  EXPECT_FALSE(ended[0].written);
  EXPECT_LT(slowTook, kGenerous) << "ended by the failed lookup, not by the time-out";
}

TEST_F(SenderNameLookup, LookupsRunBesideEachOtherOnABoundedSetOfThreads) {
  Completions slow, numeric;
  int threadsAdded = 0;
  Clock::duration allTook{};
  const std::string why = WithSilentNameServer([&] {
    const int before = ThreadCount();
    Sender sender(TestSenderOptions());
    const Clock::time_point start = Clock::now();
    constexpr int kNames = 40;
    for (int i = 0; i < kNames; ++i)
      sender.Send(kSlowName + std::to_string(i), port_, Command(13), kGenerous, slow.Handler());
    sender.Send("127.0.0.1", port_, Command(13), kGenerous, numeric.Handler());
    numeric.WaitFor(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    threadsAdded = ThreadCount() - before;
    slow.WaitFor(kNames, std::chrono::seconds(30));
    allTook = Clock::now() - start;
  });
  if (!why.empty()) GTEST_SKIP() << why;
  EXPECT_EQ(numeric.Count(), 1u);
  EXPECT_LE(threadsAdded, 16 + 1) << "at most 16 lookup threads beside the I/O thread";
  EXPECT_GE(threadsAdded, 2) << "lookups run beside each other";
  ASSERT_EQ(slow.Count(), 40u);
  // One after another they would take 40 lookups; 16 at a time take three rounds.
  EXPECT_LT(allTook, std::chrono::seconds(40 * kLookupSeconds / 2));
}

TEST_F(SenderNameLookup, NeitherATimeOutNorTheSendersEndWaitsForALookup) {
  Completions timedOut, stopped;
  Clock::duration destroyTook{};
  const std::string why = WithSilentNameServer([&] {
    std::optional<Sender> sender(std::in_place, TestSenderOptions());
    sender->Send(kSlowName, port_, Command(13), std::chrono::milliseconds(200), timedOut.Handler());
    timedOut.WaitFor(1);
    sender->Send(kSlowName + "-other", port_, Command(13), kGenerous, stopped.Handler());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const Clock::time_point start = Clock::now();
    sender.reset();
    destroyTook = Clock::now() - start;
  });
  if (!why.empty()) GTEST_SKIP() << why;
  ASSERT_EQ(timedOut.Count(), 1u);
  EXPECT_EQ(timedOut.Taken()[0].status, SendStatus::TimedOut);
  EXPECT_EQ(timedOut.Taken()[0].failure, "could not be reached: the name could not be resolved in time");
  ASSERT_EQ(stopped.Count(), 1u);
  EXPECT_EQ(stopped.Taken()[0].failure, "was not asked: sending stopped");
  EXPECT_LT(destroyTook, std::chrono::milliseconds(500));
}

TEST_F(SenderNameLookup, ANameInTheHostsFileNeverWaitsBehindSlowNames) {
  Completions slow, listed;
  Clock::duration listedTook{};
  constexpr int kNames = 40;
  const std::string why = WithSilentNameServer(
      [&] {
        Sender sender(TestSenderOptions());
        for (int i = 0; i < kNames; ++i)
          sender.Send(kSlowName + std::to_string(i), port_, Command(13), kGenerous, slow.Handler());
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < 3; ++i) sender.Send("hl-listed-pc", port_, Command(13), kGenerous, listed.Handler());
        listed.WaitFor(3);
        listedTook = Clock::now() - start;
        slow.WaitFor(kNames, std::chrono::seconds(30));
      },
      "127.0.0.1 localhost\n127.0.0.1 hl-listed-pc\n");
  if (!why.empty()) GTEST_SKIP() << why;
  const auto done = listed.Taken();
  ASSERT_EQ(done.size(), 3u);
  for (const Completion& c : done) EXPECT_EQ(c.status, SendStatus::Answered) << c.failure;
  EXPECT_LT(listedTook, std::chrono::seconds(kLookupSeconds)) << "queued behind the slow lookups";
  EXPECT_EQ(slow.Count(), static_cast<std::size_t>(kNames));
}

TEST_F(SenderNameLookup, OneLookupOfANameServesEverySendWaitingForIt) {
  Completions slow;
  int threadsAdded = 0;
  constexpr int kPorts = 20;
  const std::string why = WithSilentNameServer([&] {
    const int before = ThreadCount();
    Sender sender(TestSenderOptions());
    // Each port is a peer of its own, with its own connection and lookup of the one name.
    for (int port = 1; port <= kPorts; ++port)
      sender.Send(kSlowName, std::to_string(port), Command(13), kGenerous, slow.Handler());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    threadsAdded = ThreadCount() - before;
    slow.WaitFor(kPorts);
  });
  if (!why.empty()) GTEST_SKIP() << why;
  EXPECT_LE(threadsAdded, 2) << "the I/O thread and one lookup thread";
  const auto done = slow.Taken();
  ASSERT_EQ(done.size(), static_cast<std::size_t>(kPorts));
  for (const Completion& c : done) EXPECT_EQ(c.failure, "could not be reached: the name could not be resolved");
}

// Names whose lookups were slow once more keep kKeptForOtherNames threads free for the others.
TEST_F(SenderNameLookup, SlowNamesLeaveThreadsForOtherNames) {
  constexpr std::size_t kThreads = 16;
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t ended = 0;
  std::optional<Clock::duration> otherTook;
  const std::string why = WithSilentNameServer([&] {
    asio::io_context io;
    auto work = asio::make_work_guard(io);
    std::thread runner([&] { io.run(); });
    {
      NameLookups lookups(io, kThreads);
      const auto slowRound = [&] {
        for (std::size_t i = 0; i < kThreads; ++i)
          lookups.Start(kSlowName + std::to_string(i), "1", [&](NameLookups::Endpoints) {
            std::lock_guard lock(mutex);
            ++ended;
            changed.notify_all();
          });
      };
      const auto waitForEnded = [&](std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return ended >= count; });
      };
      slowRound();
      waitForEnded(kThreads);  // every one of them slow now
      slowRound();
      const Clock::time_point start = Clock::now();
      lookups.Start("127.0.0.9", "1", [&](NameLookups::Endpoints) {
        std::lock_guard lock(mutex);
        otherTook = Clock::now() - start;
        changed.notify_all();
      });
      waitForEnded(2 * kThreads);
    }
    work.reset();
    runner.join();
  });
  if (!why.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(otherTook.has_value());
  EXPECT_LT(*otherTook, std::chrono::milliseconds(800)) << "waited for a slow lookup to end";
}

// The first address of the name drops every connection request without a word; the second
// listens. Each send is answered, also those made after the first address has waited more than
// a second.
TEST_F(SenderNameLookup, EveryAddressOfANameIsTriedAndTheFirstToConnectServes) {
  harlune::testing::FullBacklogPort dead;  // on 127.0.0.1
  Completions done;
  Clock::duration firstTook{};
  const std::string why = WithSilentNameServer(
      [&] {
        Listener second(TestListenerOptions(log_));
        second.RegisterHandler(
            13, [](CommandMessage&) {}, Dispatch::Inline);
        second.Start("127.0.0.2", dead.Port());
        Sender sender(TestSenderOptions());
        const Clock::time_point start = Clock::now();
        sender.Send("hl-two-pc", dead.Port(), Command(13), kGenerous, done.Handler());
        done.WaitFor(1);
        firstTook = Clock::now() - start;
        for (int i = 0; i < 3; ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(600));
          sender.Send("hl-two-pc", dead.Port(), Command(13), kGenerous, done.Handler());
        }
        done.WaitFor(4);
      },
      "127.0.0.1 localhost\n127.0.0.1 hl-two-pc\n127.0.0.2 hl-two-pc\n");
  if (!why.empty()) GTEST_SKIP() << why;
  const auto all = done.Taken();
  ASSERT_EQ(all.size(), 4u);
  for (const Completion& c : all) EXPECT_EQ(c.status, SendStatus::Answered) << c.failure;
  EXPECT_LT(firstTook, std::chrono::seconds(1)) << "the second address waited for the first's retries";
}

// An address that refused is tried again by a send a second later, while the attempt at the
// silent address before it still waits.
TEST_F(SenderNameLookup, AnAddressThatRefusedIsTriedAgainByALaterSend) {
  harlune::testing::FullBacklogPort dead;  // on 127.0.0.1
  Completions done;
  Clock::duration afterTook{};
  const std::string why = WithSilentNameServer(
      [&] {
        Listener second(TestListenerOptions(log_));
        second.RegisterHandler(
            13, [](CommandMessage&) {}, Dispatch::Inline);
        Sender sender(TestSenderOptions());
        sender.Send("hl-two-pc", dead.Port(), Command(13), kGenerous, done.Handler());
        std::this_thread::sleep_for(std::chrono::milliseconds(1300));
        second.Start("127.0.0.2", dead.Port());
        const Clock::time_point start = Clock::now();
        sender.Send("hl-two-pc", dead.Port(), Command(13), kGenerous, done.Handler());
        done.WaitFor(2);
        afterTook = Clock::now() - start;
      },
      "127.0.0.1 localhost\n127.0.0.1 hl-two-pc\n127.0.0.2 hl-two-pc\n");
  if (!why.empty()) GTEST_SKIP() << why;
  const auto all = done.Taken();
  ASSERT_EQ(all.size(), 2u);
  for (const Completion& c : all) EXPECT_EQ(c.status, SendStatus::Answered) << c.failure;
  EXPECT_LT(afterTook, std::chrono::seconds(1));
}

}  // namespace
}  // namespace harlune::messaging::testing
