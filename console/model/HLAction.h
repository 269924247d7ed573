#pragma once
// One queued agent action; never stored.

#include <cstdint>
#include <string>

namespace harlune::model {

struct THLAction {
  int32_t Id = -1;
  int32_t ActionType = 0;
  int32_t DepType = 0;
  int32_t AgentId = -1;
  std::string AgentName;
  std::string DisplayText;
  std::string DepPassword;  // never written to a log
  int32_t Attempts = 0;
  int32_t InProgress = 0;
  std::string DepUserName;
};

}  // namespace harlune::model
