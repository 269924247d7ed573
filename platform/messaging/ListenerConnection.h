#pragma once
// One accepted connection of a listener: reads requests, runs their handlers (inline or on
// the worker pool), writes the answers and closes itself on bad input or when idle. Runs on
// the I/O context it was accepted on.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/messaging/FrameChannel.h"
#include "platform/messaging/ListenerServer.h"

namespace harlune::messaging {

// A handler's finished work: the encoded answer and what to run once it is written.
struct Answer {
  std::vector<uint8_t> bytes;
  std::function<void()> afterAnswer;
};

class ListenerConnection : public FrameChannel {
 public:
  ListenerConnection(ListenerServer& server, asio::ip::tcp::socket socket);
  void Begin();
  // Closes from this side (listener stopping, idle time-out, protocol violation).
  void Shutdown();
  void Deliver(Answer answer);

 protected:
  bool CanDeliver() override;
  void OnFrame(Frame frame) override;
  void OnEnd(ChannelEnd end, const std::string& description) override;

 private:
  using Clock = std::chrono::steady_clock;

  std::shared_ptr<ListenerConnection> Self() {
    return std::static_pointer_cast<ListenerConnection>(shared_from_this());
  }
  void Reject(const Frame& request, FrameKind kind, const std::string& why);
  void ArmIdleTimer();
  void OnIdleTimer();
  void Finish();

  ListenerServer& server_;
  const std::string peer_;
  asio::steady_timer idleTimer_;
  Clock::time_point lastActivity_ = Clock::now();
  std::size_t inFlight_ = 0;
};

}  // namespace harlune::messaging
