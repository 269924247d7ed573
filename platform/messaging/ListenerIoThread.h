#pragma once
// One I/O thread of a listener: its own poll loop and listening socket on the listener's
// shared port (the kernel spreads new connections over the listening sockets), and the
// connections accepted there, which live on this thread until they close. Nothing here is
// shared between threads, so a new connection takes no lock and no hand-over.
//
// The connections are kept in the order of their last activity, longest idle first: one
// coarse sweep a second closes those past the idle limit, and when the thread holds its share
// of the connection cap, a new connection closes the longest idle one to make room.
//
// The requests its connections have handed to workers and not yet had answered hold a share
// of the listener's request budget (their documents' memory): while the thread's share is
// used up, a connection with a request to hand over waits, unread, until an answer gives
// some back.

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <thread>
#include <vector>

#include "platform/messaging/PollLoop.h"

namespace harlune::messaging {

class ListenerServer;
class ListenerConnection;

class ListenerIoThread : private PollLoop::Watcher {
 public:
  using Connections = std::list<std::shared_ptr<ListenerConnection>>;

  ListenerIoThread(ListenerServer& server, std::size_t maxConnections, std::size_t maxReadBufferBytes,
                   std::size_t maxRequestBytes);
  ~ListenerIoThread();
  ListenerIoThread(const ListenerIoThread&) = delete;
  ListenerIoThread& operator=(const ListenerIoThread&) = delete;

  // Opens this thread's listening socket on the address, which other threads' sockets share.
  // Raises std::system_error.
  void Listen(const sockaddr* address, socklen_t length);
  void Run();
  // Closes the listening socket and every connection, on the thread, and waits for it.
  void CloseAll();
  // Lets the thread end once the work posted to it is done, and waits for that.
  void Join();

  // For the connections, on this thread only (Post from any thread).
  PollLoop& Loop() { return loop_; }
  void Touch(Connections::iterator slot);
  void Forget(Connections::iterator slot);
  // Room in the thread's share of read buffers beyond the connections' first chunks.
  bool ReserveBuffer(std::size_t bytes);
  // Any thread: a connection's last owner may be a pooled handler.
  void ReleaseBuffer(std::size_t bytes) { bufferedBytes_ -= bytes; }

  // The request budget: room while the requests under way hold less than the thread's share;
  // one connection's requests take at most an eighth of it.
  bool HasRequestRoom() const { return requestBytes_ < maxRequestBytes_; }
  std::size_t ConnectionRequestShare() const { return maxRequestBytes_ / 8; }
  void TakeRequestBytes(std::size_t bytes) { requestBytes_ += bytes; }
  // Any thread: work dropped unrun gives its bytes back where it is destroyed.
  void GiveBackRequestBytes(std::size_t bytes) { requestBytes_ -= bytes; }
  // The connection is told (OnRequestRoom) once an answer on this thread has given bytes back.
  void WaitForRequestRoom(std::weak_ptr<ListenerConnection> connection);
  void WakeRequestWaiters();

 private:
  void OnReady(uint32_t events) override;  // the listening socket
  void OnAccepted(int fd);
  void BackOff(int error);
  void MakeRoom();
  void ArmSweep();
  void Sweep();

  ListenerServer& server_;
  const std::size_t maxConnections_;
  const std::size_t maxReadBufferBytes_;
  std::atomic<std::size_t> bufferedBytes_{0};  // outlives the loop, whose posted work may hold connections
  const std::size_t maxRequestBytes_;
  std::atomic<std::size_t> requestBytes_{0};
  std::vector<std::weak_ptr<ListenerConnection>> requestWaiters_;
  PollLoop loop_;
  int listening_ = -1;
  Connections connections_;
  bool closing_ = false;
  std::thread thread_;
};

}  // namespace harlune::messaging
