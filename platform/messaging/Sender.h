#pragma once
// The sending end: asynchronous commands with a time-out and exactly one completion each,
// delivered through an executor of the caller's choice (the console's main thread).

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
};

using CompletionHandler = std::function<void(Completion)>;
using Executor = std::function<void(std::function<void()>)>;

struct SenderOptions {
  std::string profileId;
  Executor executor;  // runs every completion; empty runs it on the I/O thread
  std::size_t maxFrameBytes = 1024 * 1024;
};

class Sender {
 public:
  explicit Sender(SenderOptions options);
  // Ends the I/O thread; pending sends complete as Undeliverable before it returns.
  ~Sender();
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;

  // Returns at once. Raises only when the send cannot be started (empty host, bad port).
  void Send(const std::string& host, const std::string& port, CommandMessage message,
            std::chrono::milliseconds timeout, CompletionHandler onComplete);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace harlune::messaging
