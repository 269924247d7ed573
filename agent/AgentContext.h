#pragma once
// What a command handler may use of the agent's shared state.

#include <filesystem>
#include <string>

#include "agent/TargetCalls.h"

namespace harlune::agent {

class AgentContext {
 public:
  virtual ~AgentContext() = default;
  // Writes an optional log line: only while logging is on.
  virtual void Log(const std::string& text) = 0;
  // The agent folder (settings, log and temporary files), created when missing.
  virtual std::filesystem::path AgentFolder() const = 0;
  // Where the checks make their file system calls that may block for ever (see TargetCalls).
  virtual TargetCalls& BlockingCalls() { return TargetCalls::Agent(); }
};

}  // namespace harlune::agent
