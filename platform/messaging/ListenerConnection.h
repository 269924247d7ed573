#pragma once
// One accepted connection of a listener: reads requests, runs their handlers (inline or on
// the worker pool), writes the answers and closes itself on bad input or when idle. Runs on
// the I/O thread it was accepted on.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/messaging/CoarseClock.h"
#include "platform/messaging/ListenerIoThread.h"
#include "platform/messaging/ListenerServer.h"
#include "platform/messaging/PolledChannel.h"

namespace harlune::messaging {

// A handler's finished work: the encoded answer and what to run once it is written.
struct Answer {
  std::vector<uint8_t> bytes;
  std::function<void()> afterAnswer;
};

class ListenerConnection : public PolledChannel, public std::enable_shared_from_this<ListenerConnection> {
 public:
  using Clock = CoarseClock;

  // Takes the accepted descriptor.
  ListenerConnection(ListenerServer& server, ListenerIoThread& thread, int fd);
  ~ListenerConnection() override;
  // Starts reading; slot is its place in its thread's list of connections.
  void Begin(ListenerIoThread::Connections::iterator slot);
  // Closes from this side (listener stopping, protocol violation).
  void Shutdown();
  void Deliver(Answer answer);

  // For the thread's sweep and connection cap.
  Clock::time_point LastActivity() const { return lastActivity_; }
  // A request of it is being handled and no further frame has begun: not idle.
  bool WaitsForAnswers() const { return inFlight_ > 0 && !MidFrame(); }
  // Past the idle limit: closes, unless it waits for answers.
  void OnIdleLimit();
  void CloseToMakeRoom(std::size_t maxConnections);

 protected:
  bool CanDeliver() override;
  bool ReserveBuffer(std::size_t bytes) override { return thread_.ReserveBuffer(bytes); }
  void ReleaseBuffer(std::size_t bytes) override { thread_.ReleaseBuffer(bytes); }
  void OnFrame(Frame frame) override;
  void OnEnd(ChannelEnd end, std::string_view description) override;

 private:
  void Reject(const Frame& request, FrameKind kind, const std::string& why);
  // The idle limit counts from here: a whole frame received or an answer ready.
  void Touch();
  void CloseLogged(ConnectionLine kind, const std::string& why);
  void Finish();

  ListenerServer& server_;
  ListenerIoThread& thread_;
  ListenerIoThread::Connections::iterator slot_;
  bool listed_ = false;
  Clock::time_point lastActivity_;  // set by Begin
  std::size_t inFlight_ = 0;
};

}  // namespace harlune::messaging
