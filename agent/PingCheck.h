#pragma once
// Command 1: ping a host a number of times until it replies.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "agent/AgentContext.h"
#include "platform/messaging/CommandMessage.h"

namespace harlune::agent {

// One echo to a host: the round trip, or nothing when no reply came.
using EchoFunction = std::function<std::optional<std::chrono::milliseconds>(const std::string& host)>;

// "Attempts" + 1 tries; a negative count makes one try, and there are never more than ten.
int PingTries(int64_t attempts);

// The ping command with the echo it uses; cmdPingCmdCall passes the real ICMP echo.
void PingHost(AgentContext& agent, messaging::CommandMessage& message, const EchoFunction& echo);

}  // namespace harlune::agent
