#pragma once
// What a started listener runs: its I/O threads (each with its listening socket and
// connections) and the worker pool. Listener creates one per Start and destroys it at Stop.

#include <asio.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/messaging/Listener.h"
#include "platform/messaging/ListenerIoThread.h"
#include "platform/messaging/LogSummary.h"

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

// What a line about one connection tells; each is condensed on its own.
enum class ConnectionLine { BadInput, Rejected, Idle, MadeRoom, AcceptFailed };

class ListenerServer {
 public:
  ListenerServer(const ListenerOptions& options, const HandlerTable& handlers,
                 std::function<void(const std::string&)> log);
  ~ListenerServer();
  ListenerServer(const ListenerServer&) = delete;
  ListenerServer& operator=(const ListenerServer&) = delete;

  void Start(const std::string& address, const std::string& port);
  void Stop();
  bool IsListening() const { return !stopped_ && running_; }
  uint16_t BoundPort() const { return boundPort_; }

  // For the connections and I/O threads.
  const ListenerOptions& Options() const { return options_; }
  const HandlerEntry* FindHandler(int32_t commandId) const;
  void Log(const std::string& text) const { log_(text); }
  // A line about one connection: condensed to at most one a second of its kind under a flood.
  void LogConnection(ConnectionLine kind, const std::string& text) {
    connectionLog_.Note(static_cast<int>(kind), text);
  }
  void FlushConnectionLog() { connectionLog_.Flush(); }
  // Runs work where the handler's pooled work runs: its executor, else the pool.
  void RunOnWorker(const HandlerEntry& entry, std::function<void()> work);
  const void* Id() const { return this; }

 private:
  const ListenerOptions& options_;
  const HandlerTable& handlers_;
  std::function<void(const std::string&)> log_;
  LogSummary connectionLog_;
  asio::thread_pool pool_;
  // Each connection stays on the I/O thread that accepted it, so a connection's handlers
  // never run at the same time and never hop between threads.
  std::vector<std::unique_ptr<ListenerIoThread>> ioThreads_;
  uint16_t boundPort_ = 0;
  bool running_ = false;
  bool stopped_ = false;
};

}  // namespace harlune::messaging
