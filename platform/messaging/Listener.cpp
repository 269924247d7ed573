/*
 * Holds a listener's options, handler table and server behind Impl. Handlers go into the table
 * before Start, which hands table and options to a new ListenerServer, and Stop destroys it. Log
 * calls pass one mutex, so the sink sees one at a time.
 */
#include "platform/messaging/Listener.h"

#include <mutex>
#include <stdexcept>

#include "platform/messaging/ListenerServer.h"

namespace harlune::messaging {

class Listener::Impl {
 public:
  explicit Impl(ListenerOptions options) : options_(std::move(options)) {}

  void Log(const std::string& text) {
    if (!options_.log) return;
    std::lock_guard lock(logMutex_);
    try {
      options_.log(text);
    } catch (...) {
      // A failing log sink must not take the listener down.
    }
  }

  ListenerOptions options_;
  HandlerTable handlers_;
  std::mutex logMutex_;
  std::unique_ptr<ListenerServer> server_;
};

Listener::Listener(ListenerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

Listener::~Listener() { Stop(); }

void Listener::RegisterHandler(int32_t commandId, CommandHandler handler, Dispatch dispatch) {
  if (impl_->server_) throw std::logic_error("Handlers must be registered before the listener starts");
  impl_->handlers_.insert_or_assign(commandId, HandlerEntry{std::move(handler), dispatch, {}});
}

void Listener::RegisterHandler(int32_t commandId, CommandHandler handler, HandlerExecutor executor) {
  if (impl_->server_) throw std::logic_error("Handlers must be registered before the listener starts");
  impl_->handlers_.insert_or_assign(commandId, HandlerEntry{std::move(handler), Dispatch::Pool, std::move(executor)});
}

void Listener::Start(const std::string& address, const std::string& port) {
  if (impl_->server_) throw std::logic_error("The listener is already started");
  auto server = std::make_unique<ListenerServer>(
      impl_->options_, impl_->handlers_, [impl = impl_.get()](const std::string& text) { impl->Log(text); });
  server->Start(address, port);
  // server_ is set only after Start returns, so a Start that throws leaves the listener unstarted
  // and retryable.
  impl_->server_ = std::move(server);
}

void Listener::Stop() {
  if (!impl_->server_) return;
  // Stop waits for running handlers, so from a serving thread it would wait on itself.
  if (ServingThreadMark::IsServing(impl_->server_->Id()))
    throw std::logic_error("The listener cannot be stopped from one of its own threads");
  impl_->server_->Stop();
  impl_->server_.reset();
}

bool Listener::IsListening() const { return impl_->server_ && impl_->server_->IsListening(); }

uint16_t Listener::BoundPort() const { return impl_->server_ ? impl_->server_->BoundPort() : 0; }

}  // namespace harlune::messaging
