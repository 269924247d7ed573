/*
 * Tests the ping check at two levels. First, PingTries and PingHost are driven with a scripted
 * echo that counts tries and records the host. Then the real cmdPingCmdCall and platform::IcmpEcho
 * are run against loopback. The real-socket tests first ask IcmpAvailable and skip when no ICMP
 * socket opens. The IPv6 and privilege tests run inside InPrivateNetwork, which sets up a private
 * network and hosts file; its non-empty result means the namespaces could not be made, and the
 * test then skips. HostReplied uses 0 for a reply and 1 for none.
 */
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <future>

#include "agent/CheckHandlers.h"
#include "agent/PingCheck.h"
#include "platform/net/IcmpEcho.h"
#include "tests/checks/CheckTestSupport.h"
#include "tests/checks/PrivateNamespaces.h"

namespace harlune::agent::testing {
namespace {

namespace key = protocol::key;
using std::chrono::milliseconds;

// Expected tries are attempts plus one, bounded to 1..10: 4 gives 5, 10 would give 11 and is held
// at 10, and -1 gives 0, raised to 1.
TEST(PingTries, FollowsAttemptsWithinOneToTen) {
  const struct {
    int64_t attempts;
    int tries;
  } cases[] = {{0, 1}, {1, 2}, {4, 5}, {5, 6}, {9, 10}, {10, 10}, {1000000, 10}, {-1, 1}, {-50, 1}};
  for (const auto& item : cases) EXPECT_EQ(PingTries(item.attempts), item.tries) << item.attempts;
}

// An echo that replies on a given try with a given round trip, counting the tries.
struct ScriptedEcho {
  // Tries are counted from 1 before the comparison, so 0 can never match and the echo never
  // replies.
  int replyOnTry = 0;  // 0: never
  milliseconds roundTrip{0};
  // Shared pointers make every copy of the echo update one counter and host, so the test reads the
  // totals whether PingHost takes the callable by value or by reference.
  std::shared_ptr<int> tries = std::make_shared<int>(0);
  std::shared_ptr<std::string> host = std::make_shared<std::string>();
  std::optional<milliseconds> operator()(const std::string& target) const {
    *host = target;
    ++*tries;
    // Only the try equal to replyOnTry answers; the expected counts show the pinger stopping
    // there.
    if (replyOnTry != 0 && *tries == replyOnTry) return roundTrip;
    return std::nullopt;
  }
};

// {1, 3, 2, 1, nullopt}: one attempt allows two tries, and the reply scheduled for try 3 is never
// reached, so HostReplied is 1 with no ResponseTime. A missing Attempts value gives five tries.
TEST(Ping, TriesUntilTheFirstReplyAndReportsItsRoundTrip) {
  const struct {
    std::optional<int64_t> attempts;
    int replyOnTry;
    int expectedTries;
    std::optional<int64_t> hostReplied;
    std::optional<int64_t> responseTime;
  } cases[] = {
      {0, 0, 1, 1, std::nullopt},             {std::nullopt, 0, 5, 1, std::nullopt},
      {std::nullopt, 3, 3, 0, 7},              {2, 3, 3, 0, 7},
      {1, 3, 2, 1, std::nullopt},             {-4, 0, 1, 1, std::nullopt},
      {99, 0, 10, 1, std::nullopt},            {4, 1, 1, 0, 7},
  };
  for (const auto& item : cases) {
    RecordingAgent agent;
    messaging::CommandMessage message;
    message.document.SetString(protocol::kParameterGroup, key::IPAddress, "10.1.2.3");
    if (item.attempts) message.document.SetInt(protocol::kParameterGroup, key::Attempts, *item.attempts);
    ScriptedEcho echo{item.replyOnTry, milliseconds(7)};
    PingHost(agent, message, echo);
    EXPECT_EQ(*echo.tries, item.expectedTries);
    EXPECT_EQ(*echo.host, "10.1.2.3");
    EXPECT_EQ(ResultOf(message, key::HostReplied), item.hostReplied);
    EXPECT_EQ(ResultOf(message, key::ResponseTime), item.responseTime);
    // The single logged line follows HostReplied: 0 is logged as True, 1 as False.
    EXPECT_EQ(agent.Lines(), std::vector<std::string>{*item.hostReplied == 0 ? "HostReplied = True, so result 0"
                                                                              : "HostReplied = False, so result 1"});
  }
}

// AgentId is written back, as -1 when absent. The read default of -999 tells a written -1 apart
// from a key that was never written.
TEST(Ping, WritesTheAgentIdBackIntoTheParameters) {
  for (const std::optional<int64_t> agentId : {std::optional<int64_t>(17), std::optional<int64_t>()}) {
    RecordingAgent agent;
    messaging::CommandMessage message;
    if (agentId) message.document.SetInt(protocol::kParameterGroup, key::AgentId, *agentId);
    PingHost(agent, message, ScriptedEcho{1, milliseconds(1)});
    EXPECT_EQ(message.document.ReadInt(protocol::kParameterGroup, key::AgentId, -999), agentId.value_or(-1));
  }
}

// Only a thrown exception means unavailable. An echo that times out and returns nothing still
// shows a socket could be opened.
bool IcmpAvailable() {
  try {
    platform::IcmpEcho("127.0.0.1", {milliseconds(2000)});
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

TEST(Ping, RealEchoToLoopbackReplies) {
  if (!IcmpAvailable()) GTEST_SKIP() << "no ICMP socket can be opened here";
  RecordingAgent agent;
  messaging::CommandMessage message;
  message.document.SetString(protocol::kParameterGroup, key::IPAddress, "127.0.0.1");
  message.document.SetInt(protocol::kParameterGroup, key::Attempts, 0);
  cmdPingCmdCall(agent, message);
  EXPECT_EQ(ResultOf(message, key::HostReplied), 0);
  ASSERT_TRUE(ResultOf(message, key::ResponseTime));
  EXPECT_GE(*ResultOf(message, key::ResponseTime), 0);
}

// Eight simultaneous echoes to different 127.0.0.x loopback addresses must each come back with a
// reply of their own.
TEST(Ping, ConcurrentEchoesEachGetTheirOwnReply) {
  if (!IcmpAvailable()) GTEST_SKIP() << "no ICMP socket can be opened here";
  std::vector<std::future<std::optional<milliseconds>>> pings;
  for (int i = 1; i <= 8; ++i) {
    pings.push_back(std::async(std::launch::async, [i] {
      return platform::IcmpEcho("127.0.0." + std::to_string(i), {milliseconds(3000)});
    }));
  }
  for (auto& ping : pings) EXPECT_TRUE(ping.get().has_value());
}

// A private network whose loopback also holds an IPv6 address of its own, with names for it.
constexpr const char* kOwnIPv6 = "fd4c:6172::1";
const std::string kPrivateHosts = std::string("127.0.0.1 localhost\n::1 localhost ip6-localhost\n") + kOwnIPv6 +
                                  " hl-six-only\n127.0.0.1 hl-both\n::1 hl-both\n";

// nodad skips duplicate-address detection, so the added /128 address can be used at once rather
// than waiting as tentative.
std::string InPrivateNetwork(const std::function<void()>& body) {
  return InPrivateNamespaces(kPrivateHosts, OwnNetwork::Yes, [&] {
    ASSERT_EQ(std::system((std::string("ip -6 addr add ") + kOwnIPv6 + "/128 dev lo nodad").c_str()), 0);
    body();
  });
}

// Attempts 0 means a single try. The response time goes out through the reference, and HostReplied
// is returned.
std::optional<int64_t> PingOnce(const std::string& host, std::optional<int64_t>& responseTime) {
  RecordingAgent agent;
  messaging::CommandMessage message;
  message.document.SetString(protocol::kParameterGroup, key::IPAddress, host);
  message.document.SetInt(protocol::kParameterGroup, key::Attempts, 0);
  cmdPingCmdCall(agent, message);
  responseTime = ResultOf(message, key::ResponseTime);
  return ResultOf(message, key::HostReplied);
}

// fd4c:6172::2 is not assigned inside the private network, so it must report 1 and leave
// ResponseTime out.
TEST(Ping, IPv6AddressesAndNamesWithOnlyIPv6AreEchoedOverICMPv6) {
  if (!IcmpAvailable()) GTEST_SKIP() << "no ICMP socket can be opened here";
  const std::string why = InPrivateNetwork([] {
    const struct {
      std::string host;
      int64_t replied;
    } cases[] = {
        {"::1", 0},          {kOwnIPv6, 0},         {"hl-six-only", 0}, {"hl-both", 0},
        {"127.0.0.1", 0},    {"fd4c:6172::2", 1},  // no route there: no reply
    };
    for (const auto& item : cases) {
      std::optional<int64_t> responseTime;
      EXPECT_EQ(PingOnce(item.host, responseTime), item.replied) << item.host;
      if (item.replied == 0) {
        ASSERT_TRUE(responseTime) << item.host;
        EXPECT_GE(*responseTime, 0) << item.host;
      } else {
        EXPECT_FALSE(responseTime) << item.host;
      }
    }
  });
  // The skip is decided here, from the reason returned after the namespace thread has joined.
  if (!why.empty()) GTEST_SKIP() << why;
}

// Drops the raw-socket privilege of the calling thread only.
void DropRawSocketPrivilege() {
  // Capability version 3 uses two 32-bit data words, and pid 0 in the header means the calling
  // thread. CAP_NET_RAW is 13, so it is bit 13 of word 0; only the effective set is cleared.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  ASSERT_EQ(::syscall(SYS_capget, &header, data), 0);
  data[CAP_NET_RAW / 32].effective &= ~(1U << (CAP_NET_RAW % 32));
  ASSERT_EQ(::syscall(SYS_capset, &header, data), 0);
}

// A ping_group_range of "1 0" has its low end above its high end, so no group may open datagram
// ICMP sockets. With raw sockets also dropped, every host must fail with its family's message. "0
// 0" then admits group 0, and each host must be pinged successfully.
TEST(Ping, WithoutRawSocketsBothFamiliesUseDatagramSocketsWhereAllowed) {
  if (!IcmpAvailable()) GTEST_SKIP() << "no ICMP socket can be opened here";
  const std::string why = InPrivateNetwork([] {
    std::ofstream("/proc/sys/net/ipv4/ping_group_range") << "1 0";  // of this private network only
    DropRawSocketPrivilege();
    const struct {
      std::string host;
      std::string error;
    } refused[] = {{"127.0.0.1", "Unable to open an ICMP socket: "}, {"::1", "Unable to open an ICMPv6 socket: "},
                   {"hl-six-only", "Unable to open an ICMPv6 socket: "}};
    for (const auto& item : refused) {
      try {
        platform::IcmpEcho(item.host, {milliseconds(2000)});
        ADD_FAILURE() << item.host << " was pinged without any ICMP socket allowed";
      } catch (const std::runtime_error& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with(item.error)) << error.what();
      }
    }
    std::ofstream("/proc/sys/net/ipv4/ping_group_range") << "0 0";
    for (const std::string host : {"127.0.0.1", "::1", "hl-six-only"}) {
      std::optional<int64_t> responseTime;
      EXPECT_EQ(PingOnce(host, responseTime), 0) << host;
    }
  });
  if (!why.empty()) GTEST_SKIP() << why;
}

// An empty host returns no reply rather than throwing.
TEST(Ping, EmptyHostGetsNoReply) {
  EXPECT_FALSE(platform::IcmpEcho("", {milliseconds(100)}));
}

}  // namespace
}  // namespace harlune::agent::testing
