/*
 * Builds a new agent from this computer's name; KnownAs copies AgentName, which is initialised
 * first because it is declared first.
 */
#include "console/model/HLAgent.h"

#include "platform/system/ComputerName.h"

namespace harlune::model {

THLAgent::THLAgent() : AgentName(platform::GetThisComputerName()), KnownAs(AgentName) {}

}  // namespace harlune::model
