#pragma once
// The agent's service data module: the listener with one handler per command, each run on its
// command's lane, the one lock over the shared state (logging flag, settings, log), start and stop.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "agent/AgentControl.h"
#include "agent/AgentSharedState.h"
#include "agent/CommandLanes.h"
#include "agent/CommandTable.h"
#include "platform/messaging/Listener.h"
#include "protocol/Protocol.h"

namespace harlune::agent {

class THarluneAgentDaemon final : public AgentControl {
 public:
  using StopServiceFunction = std::function<void(AgentContext&)>;

  // Serves the control commands and the given checks (normally the agent's own) on the
  // address and port.
  explicit THarluneAgentDaemon(std::string address = std::string(protocol::kListenerAddress),
                               std::string port = std::string(protocol::kAgentPort),
                               std::span<const AgentCommand> checks = CheckCommands());
  ~THarluneAgentDaemon() override;
  THarluneAgentDaemon(const THarluneAgentDaemon&) = delete;
  THarluneAgentDaemon& operator=(const THarluneAgentDaemon&) = delete;

  // Logging off, agent folder, log recreated with its start line, settings read, listener on
  // (last, so no command runs before the log and the settings exist). Returns whether the
  // listener is on; raises when the folder, the log or the settings cannot be had.
  bool DataModuleStart();
  // Switches the listener off and waits for running handlers; returns whether it is off.
  bool DataModuleStop();
  // As DataModuleStop, but gives the handlers under way at most limit. False when some are
  // still running: they are abandoned, and the process must then end without destroying the
  // daemon (the listener is left on for them).
  bool DataModuleStopWithin(std::chrono::milliseconds limit);

  // The port the listener is bound to (the chosen one when started on port "0"); 0 when off.
  uint16_t ListeningPort() const;
  bool LoggingEnabled() const;
  // What StopAgentService does; by default the agent's own StopAgentService. Set it before
  // DataModuleStart.
  void SetStopService(StopServiceFunction stopService);

  // AgentContext
  void Log(const std::string& text) override;
  std::filesystem::path AgentFolder() const override;
  // AgentControl
  void WithSharedState(const std::function<void(AgentSharedState&)>& work) override;
  void StopAgentService() override;

 private:
  template <class Context>
  void RegisterCommand(messaging::Listener& listener, const CommandRow<Context>& command);
  bool StopListener();
  // Runs call() (a handler's call, without an allocation of its own per command).
  template <typename Call>
  void RunHandler(const Call& call);

  const std::string address_;
  const std::string port_;
  const std::span<const AgentCommand> checks_;
  mutable std::mutex lock_;  // the one lock over state_
  AgentSharedState state_;
  StopServiceFunction stopService_;
  std::unique_ptr<CommandLanes> lanes_;  // made before the listener and ended after it
  std::unique_ptr<messaging::Listener> listener_;
};

}  // namespace harlune::agent
