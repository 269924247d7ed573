// Sends to names that a name server never answers: the sender looks names up beside each other on
// a bounded set of threads, never looks up a numeric address, and waits for no lookup when it goes.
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
#include <random>
#include <thread>

#include "MessagingTestSupport.h"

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

  // Runs body in a thread whose name lookups go to the silent name server; empty, or why not.
  std::string WithSilentNameServer(const std::function<void()>& body) {
    std::string why = BindSilentNameServer();
    if (!why.empty()) return why;
    std::thread([&] {
      if (::unshare(CLONE_NEWNS) != 0) {
        why = std::string("no mount namespace: ") + std::strerror(errno);
        return;
      }
      char file[] = "/tmp/hl-resolv-XXXXXX";
      const int fd = ::mkstemp(file);
      const std::string conf =
          "nameserver " + nameServerAddress_ + "\noptions timeout:" + std::to_string(kLookupSeconds) + " attempts:1\n";
      const bool written = fd >= 0 && ::write(fd, conf.data(), conf.size()) == static_cast<ssize_t>(conf.size());
      if (fd >= 0) ::close(fd);
      if (!written || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount(file, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) {
        why = std::string("cannot bind-mount a resolver file: ") + std::strerror(errno);
        ::unlink(file);
        return;
      }
      ::unlink(file);  // the mount keeps it
      body();
    }).join();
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

}  // namespace
}  // namespace harlune::messaging::testing
