#pragma once
// The failures of agents, condensed per agent and subject: the commands an agent was sent (did they
// come back answered) and its answers to each job type (did they hold what the check can report)
// are each followed apart, so that one agent's repeating failure is logged once, its first line and
// afterwards how many times it came again, however the agent's other commands and the other agents
// fare. Within one agent and subject a failure of another kind takes the place of the one before,
// as in TFailureCondenser. Pure state, no clock; an agent and subject is remembered only while it
// fails.

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "console/core/FailureCondenser.h"

namespace harlune::core {

class TAgentFailureCondenser {
 public:
  // The subject of the commands themselves; a job type is the subject of the answers of its type.
  static constexpr int32_t kDelivery = 0;

  TFailureCondenser::TStep Failed(const std::string& agent, int32_t subject, const std::string& kind);
  // The subject works again for the agent: the unlogged repeats of the failure that ended.
  int Succeeded(const std::string& agent, int32_t subject);

 private:
  std::map<std::pair<std::string, int32_t>, TFailureCondenser> Failing;
};

}  // namespace harlune::core
