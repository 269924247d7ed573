#pragma once
// The agent's commands: one row per command id with its component name and handler.
// Handlers may raise; the daemon logs the message and still sends the answer.

#include <cstdint>
#include <span>
#include <string_view>

#include "agent/AgentContext.h"
#include "platform/messaging/CommandMessage.h"

namespace harlune::agent {

using AgentCommandHandler = void (*)(AgentContext&, messaging::CommandMessage&);

struct AgentCommand {
  int32_t id;
  std::string_view component;  // e.g. "cmdPing"
  AgentCommandHandler handler;
};

// The checks that look at this PC (ping, files, folders, disks, processor, memory, web, probes).
std::span<const AgentCommand> CheckCommands();
// Heartbeat and the four control commands.
std::span<const AgentCommand> ControlCommands();

}  // namespace harlune::agent
