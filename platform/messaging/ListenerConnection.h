#pragma once
// One accepted connection of a listener: reads requests, runs their handlers (inline or on
// the worker pool), writes the answers and closes itself on bad input or when idle. Runs on
// the I/O thread it was accepted on.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/messaging/CoarseClock.h"
#include "platform/messaging/ListenerIoThread.h"
#include "platform/messaging/ListenerServer.h"
#include "platform/messaging/PolledChannel.h"

namespace harlune::messaging {

// What one request handed to a worker holds of its I/O thread's request budget, given back
// when it is answered or, for work dropped unrun, where the work is destroyed.
class RequestShare {
 public:
  RequestShare(ListenerIoThread& thread, std::size_t bytes) : thread_(&thread), bytes_(bytes) {
    thread.TakeRequestBytes(bytes);
  }
  RequestShare(const RequestShare&) = delete;
  RequestShare& operator=(const RequestShare&) = delete;
  ~RequestShare() { GiveBack(); }
  std::size_t Bytes() const { return bytes_; }
  // Returns the bytes given back.
  std::size_t GiveBack() {
    if (thread_ != nullptr) thread_->GiveBackRequestBytes(bytes_);
    thread_ = nullptr;
    return std::exchange(bytes_, 0);
  }

 private:
  ListenerIoThread* thread_ = nullptr;
  std::size_t bytes_ = 0;
};

// A handler's finished work: the encoded answer, what to run once it is written, and where.
struct Answer {
  std::vector<uint8_t> bytes;
  std::function<void()> afterAnswer;
  const HandlerEntry* entry = nullptr;
  std::shared_ptr<RequestShare> share;  // the work that carries it is copied around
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
  // A request of it is being handled: not idle, whatever is held back behind it.
  bool WaitsForAnswers() const { return inFlight_ > 0; }
  // Past the idle limit: closes, unless it waits for answers.
  void OnIdleLimit();
  void CloseToMakeRoom(std::size_t maxConnections);
  // Its thread's request budget has room again.
  void OnRequestRoom();

 protected:
  bool CanDeliver(std::span<const uint8_t> body) override;
  bool CanPass(std::span<const uint8_t> body) override;
  bool ReadsBehindHeldFrame() override;
  void OnWritten() override;
  void OnPeerFinished() override;
  bool ReserveBuffer(std::size_t bytes) override { return thread_.ReserveBuffer(bytes); }
  void ReleaseBuffer(std::size_t bytes) override { thread_.ReleaseBuffer(bytes); }
  void OnFrame(Frame frame) override;
  void OnEnd(ChannelEnd end, std::string_view description) override;

 private:
  void Reject(const Frame& request, FrameKind kind, const std::string& why);
  // The frame's command is answered on this thread at once, or rejected: it needs no worker.
  bool IsAnsweredAtOnce(std::span<const uint8_t> body) const;
  // The idle limit counts from here: a whole frame received, an answer ready or written.
  void Touch();
  // Closes a connection whose peer has closed its side once nothing is left for it.
  void CloseIfAnswered();
  void CloseLogged(ConnectionLine kind, const std::string& why);
  void Finish();

  ListenerServer& server_;
  ListenerIoThread& thread_;
  ListenerIoThread::Connections::iterator slot_;
  bool listed_ = false;
  Clock::time_point lastActivity_;  // set by Begin
  std::size_t inFlight_ = 0;
  std::size_t requestBytes_ = 0;  // held by its requests with workers
  bool waitsForRoom_ = false;
  bool peerFinished_ = false;
};

}  // namespace harlune::messaging
