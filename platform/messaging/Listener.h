#pragma once
// The receiving end: accepts connections on an address and port, decodes frames, runs the
// handler registered for each command id on a bounded pool of worker threads and writes the
// answer (the same document, with the handler's additions) back on the same connection.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/messaging/CommandMessage.h"

namespace harlune::messaging {

using CommandHandler = std::function<void(CommandMessage&)>;
using LogSink = std::function<void(const std::string&)>;

struct ListenerOptions {
  std::string profileId;
  std::size_t workerThreads = 16;           // at most this many handlers run at once
  std::size_t maxFrameBytes = 1024 * 1024;  // larger frames close their connection
  int idleTimeoutMs = 30000;                // a connection that sends nothing for this long is closed
  LogSink log;                              // told about rejected input; may be empty
};

class Listener {
 public:
  explicit Listener(ListenerOptions options);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // Register before Start; one handler per id.
  void RegisterHandler(int32_t commandId, CommandHandler handler);

  // Binds and starts serving; port "0" picks a free port (see BoundPort). Raises on failure.
  void Start(const std::string& address, const std::string& port);
  // Stops accepting, closes every connection and waits for the running handlers.
  void Stop();
  bool IsListening() const;
  uint16_t BoundPort() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace harlune::messaging
