/*
 * Runs the agent's service. DataModuleStart opens the log and reads the settings under lock_, then
 * builds the lanes and the listener, registers the control and check commands, and starts
 * listening. Every handler is wrapped by RunHandler, which logs its exceptions and does not pass
 * them on. Connection-lane commands run inline on the listener; every other command is handed to
 * its CommandLanes lane. Stopping closes the lanes first, then the listener, and drops the lanes
 * only after that.
 */
#include "agent/HarluneAgentDaemon.h"

#include <chrono>
#include <exception>
#include <utility>

#include "agent/AgentTime.h"
#include "agent/AgentVersion.h"
#include "agent/StopAgentService.h"
#include "platform/system/AgentFolder.h"

namespace harlune::agent {

THarluneAgentDaemon::THarluneAgentDaemon(std::string address, std::string port,
                                         std::span<const AgentCommand> checks)
    : address_(std::move(address)), port_(std::move(port)), checks_(checks), stopService_(agent::StopAgentService) {}

THarluneAgentDaemon::~THarluneAgentDaemon() { DataModuleStop(); }

bool THarluneAgentDaemon::DataModuleStart() {
  // A repeated start first ends the previous lanes and listener before the log and the settings
  // are opened again.
  DataModuleStop();
  {
    std::lock_guard guard(lock_);
    state_.loggingEnabled = false;
    const std::filesystem::path folder = platform::AgentFolder();
    state_.log.Open(folder / kLogFileName);
    state_.log.WriteLine("Harlune Agent v" + std::string(kAgentVersion) + " Started " +
                         StartTimeText(std::chrono::system_clock::now()));
    state_.settings = THLAgentCB{};
    state_.settings.ReadSettings();
    state_.loggingEnabled = state_.settings.LoggingEnabled;
  }

  messaging::ListenerOptions options;
  options.profileId = protocol::ProfileIdentifier();
  options.log = [this](const std::string& text) { Log(text); };
  options.workerThreads = 1;  // every command runs on its lane, none on the listener's own pool
  // The lanes must exist before any command is registered, because RegisterCommand captures
  // lanes_.get() in each dispatcher.
  lanes_ = std::make_unique<CommandLanes>();
  auto listener = std::make_unique<messaging::Listener>(std::move(options));
  for (const ControlCommand& command : ControlCommands()) RegisterCommand(*listener, command);
  for (const AgentCommand& command : checks_) RegisterCommand(*listener, command);
  listener->Start(address_, port_);
  // The listener is stored only once Start has returned; if Start raises, the local listener is
  // destroyed along with it.
  listener_ = std::move(listener);
  return listener_->IsListening();
}

bool THarluneAgentDaemon::DataModuleStop() {
  if (lanes_) lanes_->Close();
  return StopListener();
}

bool THarluneAgentDaemon::DataModuleStopWithin(std::chrono::milliseconds limit) {
  // When the lanes do not close within the limit, this returns at once and leaves both the
  // listener and the lanes in place for the handlers still running.
  if (lanes_ && !lanes_->Close(limit)) return false;
  return StopListener();
}

bool THarluneAgentDaemon::StopListener() {
  if (listener_) {
    listener_->Stop();
    // If Stop did not switch the listener off, the listener and the lanes are both kept and false
    // is returned.
    if (listener_->IsListening()) return false;
    listener_.reset();
  }
  // The lanes are dropped only after the listener, because the listener's dispatchers hold a raw
  // pointer to them.
  lanes_.reset();
  return true;
}

uint16_t THarluneAgentDaemon::ListeningPort() const {
  return listener_ && listener_->IsListening() ? listener_->BoundPort() : 0;
}

bool THarluneAgentDaemon::LoggingEnabled() const {
  std::lock_guard guard(lock_);
  return state_.loggingEnabled;
}

void THarluneAgentDaemon::SetStopService(StopServiceFunction stopService) { stopService_ = std::move(stopService); }

void THarluneAgentDaemon::Log(const std::string& text) {
  std::lock_guard guard(lock_);
  state_.LogOptional(text);
}

std::filesystem::path THarluneAgentDaemon::AgentFolder() const { return platform::AgentFolder(); }

void THarluneAgentDaemon::WithSharedState(const std::function<void(AgentSharedState&)>& work) {
  std::lock_guard guard(lock_);
  work(state_);
}

void THarluneAgentDaemon::StopAgentService() { stopService_(*this); }

template <typename Call>
void THarluneAgentDaemon::RunHandler(const Call& call) {
  // No error reaches the messaging layer: the answer goes back with the keys written so far.
  try {
    call();
  } catch (const std::exception& error) {
    Log(error.what());
  } catch (...) {
    Log("Unknown error");
  }
}

template <class Context>
void THarluneAgentDaemon::RegisterCommand(messaging::Listener& listener, const CommandRow<Context>& command) {
  auto run = [this, handler = command.handler](messaging::CommandMessage& message) {
    // The message is captured by reference; this is sound because RunHandler calls the handler
    // before run returns.
    RunHandler([this, handler, &message] { handler(*this, message); });
  };
  if (command.lane == CommandLane::Connection) {
    listener.RegisterHandler(command.id, std::move(run), messaging::Dispatch::Inline);
    return;
  }
  listener.RegisterHandler(
      command.id, std::move(run),
      [lanes = lanes_.get(), lane = command.lane](std::function<void()> work) { lanes->Run(lane, std::move(work)); });
}

}  // namespace harlune::agent
