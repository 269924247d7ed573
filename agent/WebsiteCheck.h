#pragma once
// Command 12: fetch a web address and answer whether it gave a status from 100 to 299.

#include <chrono>

#include "agent/AgentContext.h"
#include "platform/messaging/CommandMessage.h"

namespace harlune::agent {

inline constexpr std::chrono::milliseconds kWebsiteTimeout{90000};

// The website command with the given time-out; cmdTestWebsiteCmdCall uses kWebsiteTimeout.
void TestWebsite(AgentContext& agent, messaging::CommandMessage& message, std::chrono::milliseconds timeout);

}  // namespace harlune::agent
