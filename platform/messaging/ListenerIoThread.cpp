#include "platform/messaging/ListenerIoThread.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <latch>
#include <system_error>

#include "platform/messaging/ListenerConnection.h"
#include "platform/messaging/ListenerServer.h"

namespace harlune::messaging {

namespace {

constexpr auto kAcceptRetry = std::chrono::milliseconds(100);

// Coarse enough to cost nothing, fine enough that the idle limit holds within a few percent.
std::chrono::milliseconds SweepInterval(int idleTimeoutMs) {
  return std::chrono::milliseconds(std::clamp(idleTimeoutMs / 4, 10, 1000));
}

void SetOption(int fd, int level, int name) {
  const int on = 1;
  if (setsockopt(fd, level, name, &on, sizeof on) != 0) throw std::system_error(errno, std::system_category());
}

// Nothing pending, or a connection its peer gave up before it was taken: nothing to wait for.
bool IsPassing(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ECONNABORTED; }

}  // namespace

ListenerIoThread::ListenerIoThread(ListenerServer& server, std::size_t maxConnections,
                                   std::size_t maxReadBufferBytes, std::size_t maxRequestBytes)
    : server_(server),
      maxConnections_(std::max<std::size_t>(maxConnections, 1)),
      maxReadBufferBytes_(maxReadBufferBytes),
      maxRequestBytes_(maxRequestBytes) {}

ListenerIoThread::~ListenerIoThread() {
  Join();
  if (listening_ >= 0) close(listening_);
}

void ListenerIoThread::Listen(const sockaddr* address, socklen_t length) {
  listening_ = socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listening_ < 0) throw std::system_error(errno, std::system_category());
  SetOption(listening_, SOL_SOCKET, SO_REUSEADDR);
  SetOption(listening_, SOL_SOCKET, SO_REUSEPORT);
  // Accepted connections inherit it, so no connection needs a call of its own.
  SetOption(listening_, IPPROTO_TCP, TCP_NODELAY);
  if (bind(listening_, address, length) != 0 || listen(listening_, SOMAXCONN) != 0)
    throw std::system_error(errno, std::system_category());
}

void ListenerIoThread::Run() {
  loop_.Watch(listening_, EPOLLIN, *this);
  ArmSweep();
  thread_ = std::thread([this] {
    ServingThreadMark mark(server_.Id());
    try {
      loop_.Run();
    } catch (const std::exception& e) {
      server_.Log(std::string("Listener I/O thread stopped: ") + e.what());
    }
  });
}

void ListenerIoThread::CloseAll() {
  if (!thread_.joinable()) return;
  std::latch closed(1);
  loop_.Post([this, &closed] {
    closing_ = true;  // a timer that has fired already must not arm itself again
    loop_.CancelTimers();
    if (listening_ >= 0) {
      loop_.Unwatch(listening_);
      close(listening_);
      listening_ = -1;
    }
    requestWaiters_.clear();
    while (!connections_.empty()) {
      const std::shared_ptr<ListenerConnection> connection = connections_.front();
      connection->Shutdown();
    }
    closed.count_down();
  });
  closed.wait();
}

void ListenerIoThread::Join() {
  if (!thread_.joinable()) return;
  loop_.Finish();
  thread_.join();
}

void ListenerIoThread::Touch(Connections::iterator slot) {
  connections_.splice(connections_.end(), connections_, slot);
}

// The connection may be in the middle of its own event: it stays alive until the round ends.
void ListenerIoThread::Forget(Connections::iterator slot) {
  loop_.KeepForRound(*slot);
  connections_.erase(slot);
}

bool ListenerIoThread::ReserveBuffer(std::size_t bytes) {
  if (bufferedBytes_ + bytes > maxReadBufferBytes_) return false;
  bufferedBytes_ += bytes;
  return true;
}

void ListenerIoThread::WaitForRequestRoom(std::weak_ptr<ListenerConnection> connection) {
  requestWaiters_.push_back(std::move(connection));
}

// Each waiting connection takes what room there is in turn; one that finds none waits again.
void ListenerIoThread::WakeRequestWaiters() {
  if (requestWaiters_.empty() || !HasRequestRoom()) return;
  std::vector<std::weak_ptr<ListenerConnection>> waiting;
  waiting.swap(requestWaiters_);
  for (const auto& waiter : waiting)
    if (const std::shared_ptr<ListenerConnection> connection = waiter.lock()) connection->OnRequestRoom();
}

// One connection a round: the socket is watched level-triggered, so the next waits for the
// next round, after the other sockets' events.
void ListenerIoThread::OnReady(uint32_t) {
  if (closing_ || listening_ < 0) return;
  const int fd = accept4(listening_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd >= 0) {
    OnAccepted(fd);
    return;
  }
  if (!IsPassing(errno)) BackOff(errno);
}

void ListenerIoThread::OnAccepted(int fd) {
  if (connections_.size() >= maxConnections_) MakeRoom();
  auto connection = std::make_shared<ListenerConnection>(server_, *this, fd);
  connections_.push_back(connection);
  try {
    connection->Begin(std::prev(connections_.end()));
  } catch (const std::system_error& e) {
    server_.LogConnection(ConnectionLine::AcceptFailed, std::string("Unable to accept a connection: ") + e.what());
    connection->Shutdown();
  }
}

// Out of descriptors and the like: the pending connections wait in the backlog while this
// thread tries again shortly instead of spinning; the longest idle connection makes room.
void ListenerIoThread::BackOff(int error) {
  server_.LogConnection(ConnectionLine::AcceptFailed,
                        "Unable to accept a connection: " + std::system_category().message(error));
  if (!connections_.empty()) MakeRoom();
  loop_.Change(listening_, 0, *this);
  loop_.After(kAcceptRetry, [this] {
    if (!closing_ && listening_ >= 0) loop_.Change(listening_, EPOLLIN, *this);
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
  loop_.After(SweepInterval(server_.Options().idleTimeoutMs), [this] {
    if (!closing_) Sweep();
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
