#include <future>

#include "agent/CheckHandlers.h"
#include "agent/PingCheck.h"
#include "platform/net/IcmpEcho.h"
#include "tests/checks/CheckTestSupport.h"

namespace harlune::agent::testing {
namespace {

namespace key = protocol::key;
using std::chrono::milliseconds;

TEST(PingTries, FollowsAttemptsWithinOneToTen) {
  const struct {
    int64_t attempts;
    int tries;
  } cases[] = {{0, 1}, {1, 2}, {4, 5}, {5, 6}, {9, 10}, {10, 10}, {1000000, 10}, {-1, 1}, {-50, 1}};
  for (const auto& item : cases) EXPECT_EQ(PingTries(item.attempts), item.tries) << item.attempts;
}

// An echo that replies on a given try with a given round trip, counting the tries.
struct ScriptedEcho {
  int replyOnTry = 0;  // 0: never
  milliseconds roundTrip{0};
  std::shared_ptr<int> tries = std::make_shared<int>(0);
  std::shared_ptr<std::string> host = std::make_shared<std::string>();
  std::optional<milliseconds> operator()(const std::string& target) const {
    *host = target;
    ++*tries;
    if (replyOnTry != 0 && *tries == replyOnTry) return roundTrip;
    return std::nullopt;
  }
};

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
    EXPECT_EQ(agent.Lines(), std::vector<std::string>{*item.hostReplied == 0 ? "HostReplied = True, so result 0"
                                                                              : "HostReplied = False, so result 1"});
  }
}

TEST(Ping, WritesTheAgentIdBackIntoTheParameters) {
  for (const std::optional<int64_t> agentId : {std::optional<int64_t>(17), std::optional<int64_t>()}) {
    RecordingAgent agent;
    messaging::CommandMessage message;
    if (agentId) message.document.SetInt(protocol::kParameterGroup, key::AgentId, *agentId);
    PingHost(agent, message, ScriptedEcho{1, milliseconds(1)});
    EXPECT_EQ(message.document.ReadInt(protocol::kParameterGroup, key::AgentId, -999), agentId.value_or(-1));
  }
}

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

TEST(Ping, EmptyHostGetsNoReply) {
  EXPECT_FALSE(platform::IcmpEcho("", {milliseconds(100)}));
}

}  // namespace
}  // namespace harlune::agent::testing
