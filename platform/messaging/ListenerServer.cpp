#include "platform/messaging/ListenerServer.h"

#include <latch>
#include <stdexcept>

#include "platform/messaging/ListenerConnection.h"

namespace harlune::messaging {

namespace {

thread_local const void* tlsServingFor = nullptr;

std::vector<std::unique_ptr<asio::io_context>> MakeContexts(std::size_t count) {
  std::vector<std::unique_ptr<asio::io_context>> contexts;
  for (std::size_t i = 0; i < std::max<std::size_t>(count, 1); ++i)
    contexts.push_back(std::make_unique<asio::io_context>(1));
  return contexts;
}

}  // namespace

ServingThreadMark::ServingThreadMark(const void* server) : previous_(tlsServingFor) {
  tlsServingFor = server;
}

ServingThreadMark::~ServingThreadMark() { tlsServingFor = previous_; }

bool ServingThreadMark::IsServing(const void* server) { return tlsServingFor == server; }

ListenerServer::ListenerServer(const ListenerOptions& options, const HandlerTable& handlers,
                               std::function<void(const std::string&)> log)
    : options_(options),
      handlers_(handlers),
      log_(std::move(log)),
      contexts_(MakeContexts(options.ioThreads)),
      acceptor_(*contexts_.front()),
      retryTimer_(*contexts_.front()),
      pool_(std::max<std::size_t>(options.workerThreads, 1)) {}

ListenerServer::~ListenerServer() { Stop(); }

void ListenerServer::Start(const std::string& address, const std::string& port) {
  try {
    asio::ip::tcp::resolver resolver(*contexts_.front());
    const auto results = resolver.resolve(
        address, port, asio::ip::tcp::resolver::passive | asio::ip::tcp::resolver::numeric_service);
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
      ServingThreadMark mark(this);
      context.run();
    });
  }
}

void ListenerServer::Stop() {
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

    std::vector<std::shared_ptr<ListenerConnection>> open;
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

const HandlerEntry* ListenerServer::FindHandler(int32_t commandId) const {
  auto it = handlers_.find(commandId);
  return it == handlers_.end() ? nullptr : &it->second;
}

void ListenerServer::Forget(const std::shared_ptr<ListenerConnection>& connection) {
  std::lock_guard lock(connectionsMutex_);
  connections_.erase(connection);
}

void ListenerServer::Accept() {
  asio::io_context& context = *contexts_[nextContext_++ % contexts_.size()];
  acceptor_.async_accept(context, [this](const asio::error_code& ec, asio::ip::tcp::socket socket) {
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
    auto connection = std::make_shared<ListenerConnection>(*this, std::move(socket));
    {
      std::lock_guard lock(connectionsMutex_);
      connections_.insert(connection);
    }
    asio::post(connection->Socket().get_executor(), [connection] { connection->Begin(); });
    Accept();
  });
}

}  // namespace harlune::messaging
