#pragma once
// One agent, that is one monitored PC (table HLAgents).

#include <cstdint>
#include <string>

namespace harlune::model {

struct THLAgent {
  THLAgent();  // AgentName and KnownAs start as this computer's name

  int32_t Id = -1;
  std::string AgentName;
  std::string KnownAs;
  bool AgentLogEnabled = false;          // memory only
  std::string MACAddress;
  std::string AgentVersion = "Querying...";  // memory only
};

}  // namespace harlune::model
