#include "agent/CommandTable.h"

namespace harlune::agent {

std::span<const AgentCommand> CheckCommands() { return {}; }

}  // namespace harlune::agent
