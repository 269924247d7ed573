#pragma once
// What a started listener runs: its I/O contexts and threads, the acceptor, the worker pool
// and the open connections. Listener creates one per Start and destroys it at Stop.

#include <asio.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/messaging/Listener.h"

namespace harlune::messaging {

struct HandlerEntry {
  CommandHandler handler;
  Dispatch dispatch = Dispatch::Pool;
  HandlerExecutor executor;  // when set, runs the pooled work instead of the pool
};
using HandlerTable = std::unordered_map<int32_t, HandlerEntry>;

// Marks the current thread as one of a server's (its I/O threads and pooled handlers) while
// it lives, so that Stop can refuse to wait for the thread that calls it.
class ServingThreadMark {
 public:
  explicit ServingThreadMark(const void* server);
  ~ServingThreadMark();
  ServingThreadMark(const ServingThreadMark&) = delete;
  ServingThreadMark& operator=(const ServingThreadMark&) = delete;
  static bool IsServing(const void* server);

 private:
  const void* previous_;
};

class ListenerConnection;

class ListenerServer {
 public:
  ListenerServer(const ListenerOptions& options, const HandlerTable& handlers,
                 std::function<void(const std::string&)> log);
  ~ListenerServer();
  ListenerServer(const ListenerServer&) = delete;
  ListenerServer& operator=(const ListenerServer&) = delete;

  void Start(const std::string& address, const std::string& port);
  void Stop();
  bool IsListening() const { return !stopped_ && !ioThreads_.empty(); }
  uint16_t BoundPort() const { return boundPort_; }

  // For the connections.
  const ListenerOptions& Options() const { return options_; }
  const HandlerEntry* FindHandler(int32_t commandId) const;
  void Log(const std::string& text) const { log_(text); }
  asio::thread_pool& Pool() { return pool_; }
  const void* Id() const { return this; }
  void Forget(const std::shared_ptr<ListenerConnection>& connection);

 private:
  void Accept();

  const ListenerOptions& options_;
  const HandlerTable& handlers_;
  std::function<void(const std::string&)> log_;
  // Each I/O thread runs a context of its own, and every connection stays on one of them, so
  // a connection's handlers never run at the same time and never hop between threads.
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
  std::unordered_set<std::shared_ptr<ListenerConnection>> connections_;
};

}  // namespace harlune::messaging
