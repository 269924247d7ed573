#pragma once
// The sender's side of one host and port: its pending commands, their deadlines and the one
// connection they share. Used by Sender on its I/O thread only.

#include <asio.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/messaging/FrameChannel.h"
#include "platform/messaging/Sender.h"

namespace harlune::messaging {

using SendClock = std::chrono::steady_clock;

struct PendingSend {
  int32_t commandId = 0;
  Group parameter;  // the local copy, credentials included
  CompletionHandler onComplete;
  std::vector<uint8_t> bytes;  // the encoded request while it may still have to be written
  SendClock::time_point deadline;
  bool resendable = false;  // written to a reused connection that has not answered since
};

// The completion of a send: its local "Parameter" group and, when given, the answer's "Result".
Completion MakeCompletion(SendStatus status, PendingSend& send, Group* result);

// Hands a completion to the caller's executor, or runs it here when there is none.
class CompletionDelivery {
 public:
  explicit CompletionDelivery(const SenderOptions& options) : options_(options) {}
  void operator()(CompletionHandler handler, Completion completion) const;

 private:
  const SenderOptions& options_;
};

class PeerChannel;

class SenderPeer {
 public:
  SenderPeer(asio::io_context& io, const SenderOptions& options, const CompletionDelivery& deliver,
             std::string host, std::string port);
  SenderPeer(const SenderPeer&) = delete;
  SenderPeer& operator=(const SenderPeer&) = delete;

  void Submit(uint64_t requestId, std::unique_ptr<PendingSend> send);
  // Closes the connection and completes every pending send as undeliverable.
  void Shutdown();

  // Called by the connection.
  void OnAnswer(PeerChannel& channel, Frame frame);
  void OnLost(PeerChannel& channel, ChannelEnd end);

 private:
  enum class State { Idle, Connecting, Connected };

  void Connect();
  void ConnectFailed();
  void Connected(asio::ip::tcp::socket socket);
  void WriteRequest(PendingSend& send);
  void ArmDeadlineTimer(SendClock::time_point when);
  void FailAll();
  void FailAllBut(const std::vector<uint64_t>& kept);
  void Complete(uint64_t requestId, SendStatus status, Group* result);

  asio::io_context& io_;
  const SenderOptions& options_;
  const CompletionDelivery& deliver_;
  const std::string host_;
  const std::string port_;
  asio::ip::tcp::resolver resolver_;
  State state_ = State::Idle;
  uint64_t attempt_ = 0;  // a connection attempt whose number is not this one is stale
  std::shared_ptr<asio::ip::tcp::socket> connecting_;
  std::shared_ptr<PeerChannel> channel_;
  std::unordered_map<uint64_t, std::unique_ptr<PendingSend>> pending_;
  std::vector<uint64_t> waiting_;  // sent before the connection was up, in order
  std::set<std::pair<SendClock::time_point, uint64_t>> deadlines_;
  asio::steady_timer deadlineTimer_;
  bool timerArmed_ = false;
  SendClock::time_point armedFor_;
};

}  // namespace harlune::messaging
