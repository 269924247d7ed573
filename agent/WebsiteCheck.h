#pragma once
// Command 12: fetch a web address and answer whether it gave a status from 100 to 299.

#include <chrono>

#include "agent/AgentContext.h"
#include "platform/messaging/CommandMessage.h"
#include "protocol/Protocol.h"

namespace harlune::agent {

// What the website check leaves of the console's default job time-out for the rest of the
// command's way: the console's connection and send, a wait for a free worker of the slow lane,
// and the answer's way back.
inline constexpr std::chrono::milliseconds kWebsiteAnswerRoom{10000};
// The fetch gives up this long after it started, so that a website that takes the request and
// never answers is reported (code 0, answer 1) while the console still waits for the answer at its
// default job time-out; a longer limit would make every such answer late and store nothing.
inline constexpr std::chrono::milliseconds kWebsiteTimeout =
    std::chrono::seconds(protocol::kDefaultJobCommandTimeoutSeconds) - kWebsiteAnswerRoom;

// The website command with the given time-out; cmdTestWebsiteCmdCall uses kWebsiteTimeout.
void TestWebsite(AgentContext& agent, messaging::CommandMessage& message, std::chrono::milliseconds timeout);

}  // namespace harlune::agent
