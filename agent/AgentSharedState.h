#pragma once
// What the command handlers share, guarded by the daemon's one lock.

#include <string_view>

#include "agent/AgentLog.h"
#include "agent/HLAgentCB.h"

namespace harlune::agent {

struct AgentSharedState {
  bool loggingEnabled = false;  // every optional log line is written only while this is on
  THLAgentCB settings;
  AgentLog log;

  void LogOptional(std::string_view text) {
    if (loggingEnabled) log.WriteLine(text);
  }
};

}  // namespace harlune::agent
