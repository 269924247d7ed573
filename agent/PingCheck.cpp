/*
 * Implements the ping command: reads the agent id, the attempts and the host, tries the echo until
 * one reply comes, and writes the reply flag and the round-trip time.
 */
#include "agent/PingCheck.h"

#include <algorithm>

#include "agent/CheckDocument.h"
#include "agent/CheckHandlers.h"
#include "platform/net/IcmpEcho.h"

namespace harlune::agent {

namespace {
constexpr int kMaximumTries = 10;
}

int PingTries(int64_t attempts) {
  if (attempts < 0) return 1;
  // The count is capped by kMaximumTries: attempts 2 gives 3 tries, and attempts 50 gives min(50,
  // 9) + 1 = 10.
  return static_cast<int>(std::min<int64_t>(attempts, kMaximumTries - 1) + 1);
}

void PingHost(AgentContext& agent, messaging::CommandMessage& message, const EchoFunction& echo) {
  namespace key = protocol::key;
  const int64_t agentId = ReadParameter(message, key::AgentId, protocol::kDefaultAgentId);
  const int tries = PingTries(ReadParameter(message, key::Attempts, protocol::kDefaultAttempts));
  const std::string host = ReadParameter(message, key::IPAddress);

  std::optional<std::chrono::milliseconds> roundTrip;
  // The loop stops at the first reply, so the time written is that of the first successful echo.
  for (int attempt = 0; attempt < tries && !roundTrip; ++attempt) roundTrip = echo(host);

  // The agent id is written back under the parameter group whatever the outcome.
  message.document.SetInt(protocol::kParameterGroup, key::AgentId, agentId);
  if (roundTrip) {
    agent.Log("HostReplied = True, so result 0");
    WriteResult(message, key::HostReplied, protocol::kYes);
    WriteResult(message, key::ResponseTime, roundTrip->count());
  } else {
    agent.Log("HostReplied = False, so result 1");
    WriteResult(message, key::HostReplied, protocol::kNo);
  }
}

void cmdPingCmdCall(AgentContext& agent, messaging::CommandMessage& message) {
  PingHost(agent, message, [](const std::string& host) { return platform::IcmpEcho(host); });
}

}  // namespace harlune::agent
