#pragma once
// The sending end: asynchronous commands with a time-out and exactly one completion each,
// delivered through an executor of the caller's choice (the console's main thread).
//
// One connection per host and port is kept open and shared by every command to that peer;
// a connection that fails is dropped and the next command opens a new one, trying every address
// of the host's name. A numeric address is never looked up; names are looked up beside each
// other, each within its own limit, so a slow name server delays only the commands to its names
// (NameLookups.h). A connection that a time-out finds silent, or whose traffic is being lost, is
// given up, and the commands owed on it go out again on a new one or wait for their time-outs
// (SenderPeer.h says when). Answers are matched to their commands by request id. A command
// completes:
//  - Answered when its answer came in time;
//  - TimedOut when the time-out (counted from Send, lookup and connecting included) passed
//    first; an answer that comes later is dropped;
//  - Undeliverable when the host cannot be resolved, the connection is refused or lost
//    before the answer, the peer rejects the command (unknown command id, wrong profile id)
//    or answers with something that is not an answer, or sending stopped first.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/messaging/CommandMessage.h"

namespace harlune::messaging {

enum class SendStatus { Answered, TimedOut, Undeliverable };

// The completion's view of one command: the sender's own "Parameter" group (never the peer's
// copy) and, when answered, the answer's "Result" group.
struct Completion {
  SendStatus status = SendStatus::Undeliverable;
  int32_t commandId = 0;
  Document document;
  // When not answered: why, as a phrase that follows the peer's name in a log line ("could not
  // be reached: the name could not be resolved", "answered with something that is not an agent's
  // answer: frame larger than 1 MiB", "did not answer in time"). One kind of failure always gives
  // the same words, with no changing figures, so that a repeating failure can be recognised.
  // Raw text: whoever logs it escapes it.
  std::string failure;
  // The request was handed to a connection, so the peer may have seen it; false when it was
  // never sent (no address, no connection, sending stopped before).
  bool written = false;
};

using CompletionHandler = std::function<void(Completion)>;
using Executor = std::function<void(std::function<void()>)>;

struct SenderOptions {
  std::string profileId;
  Executor executor;  // runs every completion; empty runs it on the I/O thread
  std::size_t maxFrameBytes = 1024 * 1024;
  std::function<void(const std::string&)>
      log;  // told when a completion run on the I/O thread raises; may be empty
};

// The document as it goes on the wire: the "Parameter" keys "DepUserName" and "DepPassword",
// when present, travel as empty strings, so the deployment credentials never leave this
// program; the completion gets them back from the local "Parameter" group.
Document WireCopyOf(const Document& document);

class Sender {
 public:
  explicit Sender(SenderOptions options);
  // Ends the I/O thread; every pending send's Undeliverable completion has been run (or handed
  // to the executor) before it returns. Waits for no name lookup.
  ~Sender();
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;

  // Returns at once. Raises only when the send cannot be started (empty host, bad port,
  // time-out not positive, document too large for a frame). May be called from any thread.
  void Send(const std::string& host, const std::string& port, CommandMessage message,
            std::chrono::milliseconds timeout, CompletionHandler onComplete);

  // Completes, soon and as Undeliverable, every send whose request has not been written yet
  // (waiting for its name lookup or its connection), and gives up those lookups and attempts.
  // Sends whose requests are out wait for their answers as before. May be called from any thread.
  void CancelUnwritten();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace harlune::messaging
