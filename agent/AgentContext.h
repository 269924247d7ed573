#pragma once
// What a command handler may use of the agent's shared state.

#include <filesystem>
#include <string>

namespace harlune::agent {

class AgentContext {
 public:
  virtual ~AgentContext() = default;
  // Writes an optional log line: only while logging is on.
  virtual void Log(const std::string& text) = 0;
  // The agent folder (settings, log and temporary files), created when missing.
  virtual std::filesystem::path AgentFolder() const = 0;
};

}  // namespace harlune::agent
