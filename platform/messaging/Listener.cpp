#include "platform/messaging/Listener.h"

#include <asio.hpp>

#include <chrono>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/messaging/FrameChannel.h"
#include "platform/messaging/PrintableText.h"
#include "protocol/Protocol.h"

namespace harlune::messaging {

namespace {

using Clock = std::chrono::steady_clock;

struct HandlerEntry {
  CommandHandler handler;
  Dispatch dispatch = Dispatch::Pool;
};
using HandlerTable = std::unordered_map<int32_t, HandlerEntry>;

// Set while a thread runs for a server (its I/O threads and its pooled handlers), so that
// Stop can refuse to wait for the thread that calls it.
thread_local const void* tlsServingFor = nullptr;

class ThreadMark {
 public:
  explicit ThreadMark(const void* server) : previous_(tlsServingFor) { tlsServingFor = server; }
  ~ThreadMark() { tlsServingFor = previous_; }
  ThreadMark(const ThreadMark&) = delete;
  ThreadMark& operator=(const ThreadMark&) = delete;

 private:
  const void* previous_;
};

class Server;

// A handler's finished work: the encoded answer and what to run once it is written.
struct Answer {
  std::vector<uint8_t> bytes;
  std::function<void()> afterAnswer;
};

class Connection : public FrameChannel {
 public:
  Connection(Server& server, asio::ip::tcp::socket socket);
  void Begin();
  // Closes from this side (listener stopping, idle time-out, protocol violation).
  void Shutdown();
  void Deliver(Answer answer);

 protected:
  bool CanDeliver() override;
  void OnFrame(Frame frame) override;
  void OnEnd(ChannelEnd end, const std::string& description) override;

 private:
  std::shared_ptr<Connection> Self() { return std::static_pointer_cast<Connection>(shared_from_this()); }
  void Reject(const Frame& request, FrameKind kind, const std::string& why);
  void ArmIdleTimer();
  void OnIdleTimer();
  void Finish();

  Server& server_;
  const std::string peer_;
  asio::steady_timer idleTimer_;
  Clock::time_point lastActivity_ = Clock::now();
  std::size_t inFlight_ = 0;
};

class Server {
 public:
  Server(const ListenerOptions& options, const HandlerTable& handlers, std::function<void(const std::string&)> log)
      : options_(options),
        handlers_(handlers),
        log_(std::move(log)),
        contexts_(MakeContexts(options.ioThreads)),
        acceptor_(*contexts_.front()),
        retryTimer_(*contexts_.front()),
        pool_(std::max<std::size_t>(options.workerThreads, 1)) {}

  ~Server() { Stop(); }

  void Start(const std::string& address, const std::string& port) {
    try {
      asio::ip::tcp::resolver resolver(*contexts_.front());
      const auto results = resolver.resolve(address, port,
                                            asio::ip::tcp::resolver::passive |
                                                asio::ip::tcp::resolver::numeric_service);
      const asio::ip::tcp::endpoint endpoint = *results.begin();
      acceptor_.open(endpoint.protocol());
      acceptor_.set_option(asio::socket_base::reuse_address(true));
      acceptor_.bind(endpoint);
      acceptor_.listen(asio::socket_base::max_listen_connections);
      boundPort_ = acceptor_.local_endpoint().port();
    } catch (const std::system_error& e) {
      throw std::runtime_error("Unable to listen on " + address + ":" + port + ": " + e.code().message());
    }
    Accept();
    for (auto& context : contexts_) {
      works_.push_back(asio::make_work_guard(*context));
      ioThreads_.emplace_back([this, &context = *context] {
        ThreadMark mark(this);
        context.run();
      });
    }
  }

  void Stop() {
    if (stopped_) return;
    stopped_ = true;
    if (!ioThreads_.empty()) {
      std::latch acceptorClosed(1);
      asio::post(acceptor_.get_executor(), [this, &acceptorClosed] {
        asio::error_code ignored;
        acceptor_.close(ignored);
        retryTimer_.cancel();
        acceptorClosed.count_down();
      });
      acceptorClosed.wait();

      std::vector<std::shared_ptr<Connection>> open;
      {
        std::lock_guard lock(connectionsMutex_);
        open.assign(connections_.begin(), connections_.end());
      }
      std::latch connectionsClosed(static_cast<std::ptrdiff_t>(open.size()));
      for (auto& connection : open)
        asio::post(connection->Socket().get_executor(), [connection, &connectionsClosed] {
          connection->Shutdown();
          connectionsClosed.count_down();
        });
      connectionsClosed.wait();
    }
    pool_.join();  // handlers under way finish; their answers meet closed connections
    works_.clear();
    for (auto& thread : ioThreads_) thread.join();
    ioThreads_.clear();
    std::lock_guard lock(connectionsMutex_);
    connections_.clear();
  }

  bool IsListening() const { return !stopped_ && !ioThreads_.empty(); }
  uint16_t BoundPort() const { return boundPort_; }

  const ListenerOptions& Options() const { return options_; }
  const HandlerEntry* FindHandler(int32_t commandId) const {
    auto it = handlers_.find(commandId);
    return it == handlers_.end() ? nullptr : &it->second;
  }
  void Log(const std::string& text) const { log_(text); }
  asio::thread_pool& Pool() { return pool_; }
  const void* Id() const { return this; }

  void Forget(const std::shared_ptr<Connection>& connection) {
    std::lock_guard lock(connectionsMutex_);
    connections_.erase(connection);
  }

 private:
  void Accept() {
    asio::io_context& context = *contexts_[nextContext_++ % contexts_.size()];
    acceptor_.async_accept(context, [this](const asio::error_code& ec,
                                                          asio::ip::tcp::socket socket) {
      if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
      if (ec) {
        // Out of descriptors and the like: try again shortly instead of spinning.
        Log("Unable to accept a connection: " + ec.message());
        retryTimer_.expires_after(std::chrono::milliseconds(100));
        retryTimer_.async_wait([this](const asio::error_code& waitError) {
          if (!waitError) Accept();
        });
        return;
      }
      auto connection = std::make_shared<Connection>(*this, std::move(socket));
      {
        std::lock_guard lock(connectionsMutex_);
        connections_.insert(connection);
      }
      asio::post(connection->Socket().get_executor(), [connection] { connection->Begin(); });
      Accept();
    });
  }

  const ListenerOptions& options_;
  const HandlerTable& handlers_;
  std::function<void(const std::string&)> log_;
  // Each I/O thread runs a context of its own, and every connection stays on one of them, so
  // a connection's handlers never run at the same time and never hop between threads.
  static std::vector<std::unique_ptr<asio::io_context>> MakeContexts(std::size_t count) {
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    for (std::size_t i = 0; i < std::max<std::size_t>(count, 1); ++i)
      contexts.push_back(std::make_unique<asio::io_context>(1));
    return contexts;
  }

  std::vector<std::unique_ptr<asio::io_context>> contexts_;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> works_;
  std::size_t nextContext_ = 0;
  asio::ip::tcp::acceptor acceptor_;
  asio::steady_timer retryTimer_;
  asio::thread_pool pool_;
  std::vector<std::thread> ioThreads_;
  uint16_t boundPort_ = 0;
  bool stopped_ = false;
  std::mutex connectionsMutex_;
  std::unordered_set<std::shared_ptr<Connection>> connections_;
};

Answer RunHandler(Server& server, const HandlerEntry& entry, Frame request) {
  CommandMessage message{request.commandId, std::move(request.document), {}};
  try {
    entry.handler(message);
  } catch (const std::exception& e) {
    server.Log("Handler of command " + std::to_string(request.commandId) + " failed: " + e.what());
  } catch (...) {
    server.Log("Handler of command " + std::to_string(request.commandId) + " failed");
  }
  // The sender keeps its own "Parameter" group, so the answer leaves it out.
  message.document.RemoveGroup(protocol::kParameterGroup);
  Frame reply{FrameKind::Answer, request.requestId, request.commandId, server.Options().profileId,
              std::move(message.document)};
  std::vector<uint8_t> bytes = EncodeFrame(reply);
  if (bytes.size() - kFrameHeaderBytes > server.Options().maxFrameBytes) {
    server.Log("Answer to command " + std::to_string(request.commandId) +
               " exceeds the frame size limit; sent without its document");
    reply.document = Document();
    bytes = EncodeFrame(reply);
  }
  return {std::move(bytes), std::move(message.afterAnswer)};
}

Connection::Connection(Server& server, asio::ip::tcp::socket socket)
    : FrameChannel(std::move(socket), server.Options().maxFrameBytes),
      server_(server),
      peer_(PeerText()),
      idleTimer_(Socket().get_executor()) {}

void Connection::Begin() {
  if (IsClosed()) return;
  lastActivity_ = Clock::now();
  ArmIdleTimer();
  StartReading();
}

void Connection::Shutdown() {
  idleTimer_.cancel();
  Close();
  server_.Forget(Self());
}

void Connection::Finish() {
  idleTimer_.cancel();
  server_.Forget(Self());
}

bool Connection::CanDeliver() { return inFlight_ < server_.Options().maxRequestsInFlight; }

void Connection::OnFrame(Frame frame) {
  lastActivity_ = Clock::now();
  if (frame.kind != FrameKind::Request) {
    server_.Log("Connection from " + peer_ + " closed: it sent a frame that is not a request");
    Shutdown();
    return;
  }
  if (frame.profileId != server_.Options().profileId) {
    Reject(frame, FrameKind::WrongProfile,
           "wrong profile id \"" + PrintableText(frame.profileId) + "\"");
    return;
  }
  const HandlerEntry* entry = server_.FindHandler(frame.commandId);
  if (entry == nullptr) {
    Reject(frame, FrameKind::UnknownCommand, "unknown command id");
    return;
  }
  ++inFlight_;
  if (entry->dispatch == Dispatch::Inline) {
    Deliver(RunHandler(server_, *entry, std::move(frame)));
    return;
  }
  asio::post(server_.Pool(), [self = Self(), entry, frame = std::move(frame)]() mutable {
    ThreadMark mark(self->server_.Id());
    Answer answer = RunHandler(self->server_, *entry, std::move(frame));
    asio::post(self->Socket().get_executor(),
               [self, answer = std::move(answer)]() mutable { self->Deliver(std::move(answer)); });
  });
}

void Connection::Reject(const Frame& request, FrameKind kind, const std::string& why) {
  server_.Log("Request for command " + std::to_string(request.commandId) + " from " + peer_ +
              " rejected: " + why);
  Write(EncodeFrame(Frame{kind, request.requestId, request.commandId, server_.Options().profileId, {}}));
}

void Connection::Deliver(Answer answer) {
  --inFlight_;
  lastActivity_ = Clock::now();
  FrameChannel::WriteDone done;
  if (answer.afterAnswer)
    done = [after = std::move(answer.afterAnswer), &server = server_](bool) {
      try {
        after();
      } catch (const std::exception& e) {
        server.Log(std::string("After-answer step failed: ") + e.what());
      }
    };
  Write(std::move(answer.bytes), std::move(done));
  ResumeReading();
}

void Connection::OnEnd(ChannelEnd end, const std::string& description) {
  if (end != ChannelEnd::Closed) server_.Log("Connection from " + peer_ + " closed: " + description);
  Finish();
}

void Connection::ArmIdleTimer() {
  idleTimer_.expires_at(lastActivity_ + std::chrono::milliseconds(server_.Options().idleTimeoutMs));
  idleTimer_.async_wait([self = Self()](const asio::error_code& ec) {
    if (!ec && !self->IsClosed()) self->OnIdleTimer();
  });
}

void Connection::OnIdleTimer() {
  const auto now = Clock::now();
  if (inFlight_ > 0 && !MidFrame()) {
    lastActivity_ = now;  // the peer waits for answers: not idle
  } else if (now >= lastActivity_ + std::chrono::milliseconds(server_.Options().idleTimeoutMs)) {
    server_.Log("Connection from " + peer_ + " closed: " +
                (MidFrame() ? "frame left unfinished" : "nothing received") + " for " +
                std::to_string(server_.Options().idleTimeoutMs) + " ms");
    Shutdown();
    return;
  }
  ArmIdleTimer();
}

}  // namespace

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
  std::unique_ptr<Server> server_;
};

Listener::Listener(ListenerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

Listener::~Listener() { Stop(); }

void Listener::RegisterHandler(int32_t commandId, CommandHandler handler, Dispatch dispatch) {
  if (impl_->server_) throw std::logic_error("Handlers must be registered before the listener starts");
  impl_->handlers_.insert_or_assign(commandId, HandlerEntry{std::move(handler), dispatch});
}

void Listener::Start(const std::string& address, const std::string& port) {
  if (impl_->server_) throw std::logic_error("The listener is already started");
  auto server = std::make_unique<Server>(impl_->options_, impl_->handlers_,
                                         [impl = impl_.get()](const std::string& text) { impl->Log(text); });
  server->Start(address, port);
  impl_->server_ = std::move(server);
}

void Listener::Stop() {
  if (!impl_->server_) return;
  if (tlsServingFor == impl_->server_->Id())
    throw std::logic_error("The listener cannot be stopped from one of its own threads");
  impl_->server_->Stop();
  impl_->server_.reset();
}

bool Listener::IsListening() const { return impl_->server_ && impl_->server_->IsListening(); }

uint16_t Listener::BoundPort() const { return impl_->server_ ? impl_->server_->BoundPort() : 0; }

}  // namespace harlune::messaging
