#pragma once
// The agent's commands: one row per command id with its component name, handler and the lane
// it runs on. Handlers may raise; the daemon logs the message and still sends the answer.

#include <cstdint>
#include <span>
#include <string_view>

#include "agent/AgentContext.h"
#include "agent/AgentControl.h"
#include "agent/CommandLanes.h"
#include "platform/messaging/CommandMessage.h"

namespace harlune::agent {

template <class Context>
struct CommandRow {
  int32_t id;
  std::string_view component;  // e.g. "cmdPing"
  void (*handler)(Context&, messaging::CommandMessage&);
  CommandLane lane = CommandLane::Slow;
};

using AgentCommandHandler = void (*)(AgentContext&, messaging::CommandMessage&);
using AgentCommand = CommandRow<AgentContext>;

using ControlCommand = CommandRow<AgentControl>;

// The checks that look at this PC (ping, files, folders, disks, processor, memory, web, probes).
std::span<const AgentCommand> CheckCommands();
// Heartbeat and the four control commands, which also reach the agent's shared state.
std::span<const ControlCommand> ControlCommands();

}  // namespace harlune::agent
