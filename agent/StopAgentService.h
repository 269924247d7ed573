#pragma once

#include "agent/AgentContext.h"

namespace harlune::agent {

// Stops the agent's own service. Under systemd it asks systemd to stop "HlAgent.service"
// (without waiting for the stop, which needs this process to end); failures are optional log
// lines and the agent keeps running. Outside systemd it ends the process the way SIGTERM does.
void StopAgentService(AgentContext& agent);

}  // namespace harlune::agent
