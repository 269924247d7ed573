#pragma once
// The receiving end: accepts connections on an address and port, decodes frames, runs the
// handler registered for each command id on a bounded pool of worker threads and writes the
// answer (the same document, with the handler's additions) back on the same connection. The
// answer leaves out the "Parameter" group: the sender completes with its own copy of it.
//
// A connection carries any number of requests; their answers come back as they are ready,
// each with its request id, so they may arrive in another order than the requests.
//
// Rejected input is logged through ListenerOptions::log and touches only its own connection:
//  - a request with another profile id gets a WrongProfile answer, one with a command id that
//    has no handler an UnknownCommand answer; the connection stays open (the sender completes
//    such a send as Undeliverable);
//  - a frame over maxFrameBytes, a malformed frame, a frame closed off in the middle and a
//    frame that is not a request close the connection;
//  - a peer that closes its side between frames still gets the answers to the requests it
//    sent; its connection closes once the last of them is written;
//  - a connection none of whose requests is being handled, that sends no whole frame and takes
//    no answer for idleTimeoutMs, is closed (bytes that trickle in do not count); one that
//    waits for answers is never closed as idle;
//  - a peer that does not read its answers is not read from while they pile up;
//  - a connection's requests waiting for or held by workers are bounded in number
//    (maxRequestsInFlight) and, with all other connections', in memory (maxRequestBytes, of
//    which one connection takes at most an eighth of its I/O thread's share); beyond that its
//    further requests wait unread until answers come, but an Inline command among the next
//    64 KB it sends goes ahead of them and is answered at once;
//  - a connection whose unfinished frame finds the listener's read buffers full is closed;
//  - at the connection cap (maxConnections, and always a share below the descriptor limit) a
//    new connection closes the longest idle one;
//  - lines about single connections are condensed to at most one a second, with a count.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/messaging/CommandMessage.h"

namespace harlune::messaging {

using CommandHandler = std::function<void(CommandMessage&)>;
using LogSink = std::function<void(const std::string&)>;

// Where a handler runs. Pool: on one of the worker threads (at most workerThreads at once).
// Inline: on the connection's I/O thread, at once; only for handlers that never block (for
// instance the heartbeat), which then never wait behind slow checks.
enum class Dispatch { Pool, Inline };

// Runs a handler's work on threads of the program's own instead of the pool (for instance one
// set of workers per kind of command). It must run the work once, or drop it unrun; work that
// it has taken must have ended or been dropped before the listener stops.
using HandlerExecutor = std::function<void(std::function<void()> work)>;

struct ListenerOptions {
  std::string profileId;
  std::size_t workerThreads = 16;           // at most this many pooled handlers run at once
  std::size_t ioThreads = 2;                // threads that read, write and run Inline handlers
  std::size_t maxFrameBytes = 1024 * 1024;  // larger frames close their connection
  std::size_t maxRequestsInFlight = 64;     // per connection; reading pauses beyond it
  std::size_t maxUnsentBytes = 64 * 1024;   // per connection; reading pauses while more waits unsent
  std::size_t maxConnections = 4096;        // at most; fewer when the descriptor limit is lower
  std::size_t maxReadBufferBytes = 64 * 1024 * 1024;  // all connections' frames under way together
  std::size_t maxRequestBytes = 16 * 1024 * 1024;     // all connections' requests with workers together
  int idleTimeoutMs = 30000;                // an idle connection (see above) is closed after this long
  LogSink log;                              // told about rejected input; calls are serialised; may be empty
};

class Listener {
 public:
  explicit Listener(ListenerOptions options);
  ~Listener();  // stops
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // Register before Start; one handler per id (a second registration replaces the first).
  // A handler that raises is logged and its document goes back as it stands.
  // CommandMessage::afterAnswer, when a handler sets it, runs where the handler's pooled work
  // runs (its executor, else the pool; never an I/O thread) once the answer has been written
  // or could not be; it must not call Stop.
  void RegisterHandler(int32_t commandId, CommandHandler handler, Dispatch dispatch = Dispatch::Pool);
  // As above, the handler running wherever the executor runs it.
  void RegisterHandler(int32_t commandId, CommandHandler handler, HandlerExecutor executor);

  // Binds and starts serving; port "0" picks a free port (see BoundPort). Raises on failure.
  void Start(const std::string& address, const std::string& port);
  // Stops accepting, closes every connection and waits for the running handlers. Answers that
  // are not yet written are dropped. Raises std::logic_error when called from a handler.
  void Stop();
  bool IsListening() const;
  uint16_t BoundPort() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace harlune::messaging
