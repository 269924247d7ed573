// The heartbeat and the four control commands: version, logging on, logging off, shut down.

#include <array>
#include <string>

#include "agent/AgentVersion.h"
#include "agent/CommandTable.h"
#include "protocol/Protocol.h"

namespace harlune::agent {

namespace {

namespace key = protocol::key;
using messaging::CommandMessage;
constexpr std::string_view kResult = protocol::kResultGroup;

// Writes its answer only and touches no shared state, so it can run on the connection thread
// without the lock.
void cmdAgentHeartBeatCmdCall(AgentControl&, CommandMessage& message) {
  message.document.SetInt(kResult, key::AgentReplied, protocol::kYes);
}

void cmdGetAgentVersionCmdCall(AgentControl& agent, CommandMessage& message) {
  bool loggingEnabled = false;
  // The flag is copied out under the lock, and the answer is written after the lock is released.
  agent.WithSharedState([&](AgentSharedState& state) { loggingEnabled = state.loggingEnabled; });
  message.document.SetBool(kResult, key::AgentLogEnabled, loggingEnabled);
  message.document.SetString(kResult, key::AgentVersion, std::string(kAgentVersion));
}

void cmdEnableLoggingCmdCall(AgentControl& agent, CommandMessage& message) {
  agent.WithSharedState([](AgentSharedState& state) {
    state.loggingEnabled = true;
    // Written directly rather than through LogOptional, so this line goes out whatever the flag
    // was before.
    state.log.WriteLine("Logging has been enabled");
    // The settings are read again before the flag is changed, so any other values saved in the
    // file meanwhile are kept when it is written back.
    state.settings.ReadSettings();
    state.settings.LoggingEnabled = true;
    state.settings.WriteSettings();
  });
  message.document.SetString(kResult, key::LoggingStatus, std::string(protocol::kLoggingEnabledText));
}

void cmdDisableLoggingCmdCall(AgentControl& agent, CommandMessage& message) {
  agent.WithSharedState([](AgentSharedState& state) {
    // The line goes out before the flag drops, so it is written only when logging was on.
    state.LogOptional("Logging has been disabled");
    state.loggingEnabled = false;
    state.settings.ReadSettings();
    state.settings.LoggingEnabled = false;
    state.settings.WriteSettings();
  });
  message.document.SetString(kResult, key::LoggingStatus, std::string(protocol::kLoggingDisabledText));
}

void cmdShutdownAgentCmdCall(AgentControl& agent, CommandMessage& message) {
  // afterAnswer captures agent by reference, so the AgentControl has to live until the answer has
  // been sent.
  message.document.SetInt(kResult, key::AgentShuttingDown, 0);
  // The stop is asked for only once the answer has been written back to the console.
  message.afterAnswer = [&agent] { agent.StopAgentService(); };
}

constexpr CommandLane kControl = CommandLane::Control;

// The heartbeat alone runs on the Connection lane, at once on the I/O thread; the other four queue
// on the control pool.
constexpr std::array<ControlCommand, 5> kControlCommands = {{
    {protocol::cmd::AgentHeartBeat, "cmdAgentHeartBeat", cmdAgentHeartBeatCmdCall, CommandLane::Connection},
    {protocol::cmd::GetAgentVersion, "cmdGetAgentVersion", cmdGetAgentVersionCmdCall, kControl},
    {protocol::cmd::EnableLogging, "cmdEnableLogging", cmdEnableLoggingCmdCall, kControl},
    {protocol::cmd::DisableLogging, "cmdDisableLogging", cmdDisableLoggingCmdCall, kControl},
    {protocol::cmd::ShutdownAgent, "cmdShutdownAgent", cmdShutdownAgentCmdCall, kControl},
}};

}  // namespace

// The span points at static storage, so callers may keep it for the life of the program.
std::span<const ControlCommand> ControlCommands() { return kControlCommands; }

}  // namespace harlune::agent
