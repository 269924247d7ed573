#pragma once
// One I/O thread of a listener: its own I/O context and acceptor on the listener's shared
// port (the kernel spreads new connections over the acceptors), and the connections accepted
// there, which live on this thread until they close. Nothing here is shared between threads,
// so a new connection takes no lock and no hand-over.
//
// The connections are kept in the order of their last activity, longest idle first: one
// coarse sweep a second closes those past the idle limit, and when the thread holds its share
// of the connection cap, a new connection closes the longest idle one to make room.

#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <thread>

namespace harlune::messaging {

class ListenerServer;
class ListenerConnection;

class ListenerIoThread {
 public:
  using Connections = std::list<std::shared_ptr<ListenerConnection>>;

  ListenerIoThread(ListenerServer& server, std::size_t maxConnections, std::size_t maxReadBufferBytes);
  ~ListenerIoThread();
  ListenerIoThread(const ListenerIoThread&) = delete;
  ListenerIoThread& operator=(const ListenerIoThread&) = delete;

  // Opens this thread's acceptor on the endpoint, which other threads' acceptors share.
  void Listen(const asio::ip::tcp::endpoint& endpoint);
  void Run();
  // Closes the acceptor and every connection, on the thread, and waits for it.
  void CloseAll();
  // Lets the thread end once the work posted to it is done, and waits for that.
  void Join();

  // For the connections, on this thread only.
  void Touch(Connections::iterator slot);
  void Forget(Connections::iterator slot);
  // Room in the thread's share of read buffers beyond the connections' first chunks.
  bool ReserveBuffer(std::size_t bytes);
  // Any thread: a connection's last owner may be a pooled handler.
  void ReleaseBuffer(std::size_t bytes) { bufferedBytes_ -= bytes; }

 private:
  void Accept();
  void OnAccepted(asio::ip::tcp::socket socket);
  void BackOff(const asio::error_code& error);
  void MakeRoom();
  void ArmSweep();
  void Sweep();

  ListenerServer& server_;
  const std::size_t maxConnections_;
  const std::size_t maxReadBufferBytes_;
  std::atomic<std::size_t> bufferedBytes_{0};  // outlives the context, whose handlers may hold connections
  // Run by this thread alone, and every socket and timer of it is used on this thread only
  // (the pool's handlers post their answers to it): no lock per socket operation.
  asio::io_context context_{ASIO_CONCURRENCY_HINT_UNSAFE_IO};
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  asio::ip::tcp::acceptor acceptor_;
  asio::steady_timer retryTimer_;
  asio::steady_timer sweepTimer_;
  Connections connections_;
  bool closing_ = false;
  std::thread thread_;
};

}  // namespace harlune::messaging
