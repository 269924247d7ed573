#include "platform/messaging/ListenerIoThread.h"

#include <algorithm>
#include <latch>

#include "platform/messaging/ListenerConnection.h"
#include "platform/messaging/ListenerServer.h"

namespace harlune::messaging {

namespace {

using ReusePort = asio::detail::socket_option::boolean<SOL_SOCKET, SO_REUSEPORT>;

constexpr auto kAcceptRetry = std::chrono::milliseconds(100);

// Coarse enough to cost nothing, fine enough that the idle limit holds within a few percent.
std::chrono::milliseconds SweepInterval(int idleTimeoutMs) {
  return std::chrono::milliseconds(std::clamp(idleTimeoutMs / 4, 10, 1000));
}

}  // namespace

ListenerIoThread::ListenerIoThread(ListenerServer& server, std::size_t maxConnections,
                                   std::size_t maxReadBufferBytes)
    : server_(server),
      maxConnections_(std::max<std::size_t>(maxConnections, 1)),
      maxReadBufferBytes_(maxReadBufferBytes),
      work_(asio::make_work_guard(context_)),
      acceptor_(context_),
      retryTimer_(context_),
      sweepTimer_(context_) {}

ListenerIoThread::~ListenerIoThread() { Join(); }

void ListenerIoThread::Listen(const asio::ip::tcp::endpoint& endpoint) {
  acceptor_.open(endpoint.protocol());
  acceptor_.set_option(asio::socket_base::reuse_address(true));
  acceptor_.set_option(ReusePort(true));
  // Accepted connections inherit it, so no connection needs a call of its own.
  acceptor_.set_option(asio::ip::tcp::no_delay(true));
  acceptor_.bind(endpoint);
  acceptor_.listen(asio::socket_base::max_listen_connections);
}

void ListenerIoThread::Run() {
  Accept();
  ArmSweep();
  thread_ = std::thread([this] {
    ServingThreadMark mark(server_.Id());
    context_.run();
  });
}

void ListenerIoThread::CloseAll() {
  if (!thread_.joinable()) return;
  std::latch closed(1);
  asio::post(context_, [this, &closed] {
    closing_ = true;  // a timer that has fired already must not arm itself again
    asio::error_code ignored;
    acceptor_.close(ignored);
    retryTimer_.cancel();
    sweepTimer_.cancel();
    while (!connections_.empty()) {
      const std::shared_ptr<ListenerConnection> connection = connections_.front();
      connection->Shutdown();
    }
    closed.count_down();
  });
  closed.wait();
}

void ListenerIoThread::Join() {
  work_.reset();
  if (thread_.joinable()) thread_.join();
}

void ListenerIoThread::Touch(Connections::iterator slot) {
  connections_.splice(connections_.end(), connections_, slot);
}

void ListenerIoThread::Forget(Connections::iterator slot) { connections_.erase(slot); }

bool ListenerIoThread::ReserveBuffer(std::size_t bytes) {
  if (bufferedBytes_ + bytes > maxReadBufferBytes_) return false;
  bufferedBytes_ += bytes;
  return true;
}

void ListenerIoThread::Accept() {
  acceptor_.async_accept([this](const asio::error_code& ec, asio::ip::tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
    if (ec) {
      BackOff(ec);
      return;
    }
    OnAccepted(std::move(socket));
    Accept();
  });
}

void ListenerIoThread::OnAccepted(asio::ip::tcp::socket socket) {
  if (connections_.size() >= maxConnections_) MakeRoom();
  auto connection = std::make_shared<ListenerConnection>(server_, *this, std::move(socket));
  connections_.push_back(connection);
  connection->Begin(std::prev(connections_.end()));
}

// Out of descriptors and the like: the pending connection waits in the backlog while this
// thread tries again shortly instead of spinning; the longest idle connection makes room.
void ListenerIoThread::BackOff(const asio::error_code& error) {
  server_.LogConnection(ConnectionLine::AcceptFailed, "Unable to accept a connection: " + error.message());
  if (!connections_.empty()) MakeRoom();
  retryTimer_.expires_after(kAcceptRetry);
  retryTimer_.async_wait([this](const asio::error_code& waitError) {
    if (!waitError && !closing_) Accept();
  });
}

void ListenerIoThread::MakeRoom() {
  // The longest idle connection that is not waiting for an answer, else the longest idle one.
  auto victim = std::find_if(connections_.begin(), connections_.end(),
                             [](const auto& c) { return !c->WaitsForAnswers(); });
  if (victim == connections_.end()) victim = connections_.begin();
  const std::shared_ptr<ListenerConnection> connection = *victim;
  connection->CloseToMakeRoom(maxConnections_);
}

void ListenerIoThread::ArmSweep() {
  sweepTimer_.expires_after(SweepInterval(server_.Options().idleTimeoutMs));
  sweepTimer_.async_wait([this](const asio::error_code& ec) {
    if (!ec && !closing_) Sweep();
  });
}

void ListenerIoThread::Sweep() {
  const auto now = ListenerConnection::Clock::now();
  const auto limit = std::chrono::milliseconds(server_.Options().idleTimeoutMs);
  // Longest idle first: the sweep stops at the first connection within the limit. Each one
  // past it is either closed or, waiting for its answers, moves to the end.
  while (!connections_.empty() && connections_.front()->LastActivity() + limit <= now) {
    const std::shared_ptr<ListenerConnection> connection = connections_.front();
    connection->OnIdleLimit();
  }
  server_.FlushConnectionLog();
  ArmSweep();
}

}  // namespace harlune::messaging
