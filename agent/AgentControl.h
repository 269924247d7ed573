#pragma once
// What the heartbeat and control commands may use besides the handlers' AgentContext.

#include <functional>

#include "agent/AgentContext.h"
#include "agent/AgentSharedState.h"

namespace harlune::agent {

class AgentControl : public AgentContext {
 public:
  // Runs work with the one lock of the shared state held, so that the logging flag, the
  // settings file and the log cannot disagree. Errors of work pass through.
  virtual void WithSharedState(const std::function<void(AgentSharedState&)>& work) = 0;
  // Asks for the agent's own service to stop; never blocks until the stop has happened.
  virtual void StopAgentService() = 0;
};

}  // namespace harlune::agent
