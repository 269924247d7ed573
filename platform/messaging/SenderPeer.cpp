#include "platform/messaging/SenderPeer.h"

#include <algorithm>
#include <optional>

#include "protocol/Protocol.h"

namespace harlune::messaging {

namespace proto = harlune::protocol;

class PeerChannel : public FrameChannel {
 public:
  PeerChannel(asio::ip::tcp::socket socket, std::size_t maxBodyBytes, SenderPeer& peer)
      : FrameChannel(std::move(socket), maxBodyBytes), peer_(peer) {}

  // The listener may close a connection that stayed idle just as a new request goes out.
  // Requests written after an idle spell, on a connection that has not answered since, were
  // then never read, and are sent once more on a new connection.
  bool idleSpell = false;  // every earlier request has completed at least once
  bool answeredSinceIdle = false;

 protected:
  void OnFrame(Frame frame) override;
  void OnEnd(ChannelEnd end, std::string_view description) override;

 private:
  SenderPeer& peer_;
};

void PeerChannel::OnFrame(Frame frame) { peer_.OnAnswer(*this, std::move(frame)); }

void PeerChannel::OnEnd(ChannelEnd end, std::string_view) { peer_.OnLost(*this, end); }

Completion MakeCompletion(SendStatus status, PendingSend& send, Group* result) {
  Completion completion{status, send.commandId, {}, {}};
  completion.document.SetGroup(proto::kParameterGroup, std::move(send.parameter));
  if (result != nullptr) completion.document.SetGroup(proto::kResultGroup, std::move(*result));
  return completion;
}

void CompletionDelivery::operator()(CompletionHandler handler, Completion completion) const {
  if (!handler) return;
  if (options_.executor) {
    options_.executor([handler = std::move(handler), completion = std::move(completion)]() mutable {
      handler(std::move(completion));
    });
    return;
  }
  try {
    handler(std::move(completion));
  } catch (const std::exception& e) {
    if (options_.log) options_.log(std::string("A send completion failed: ") + e.what());
  } catch (...) {
    if (options_.log) options_.log("A send completion failed");
  }
}

SenderPeer::SenderPeer(asio::io_context& io, const SenderOptions& options, const CompletionDelivery& deliver,
                       std::string host, std::string port)
    : io_(io),
      options_(options),
      deliver_(deliver),
      host_(std::move(host)),
      port_(std::move(port)),
      resolver_(io),
      deadlineTimer_(io) {}

void SenderPeer::Submit(uint64_t requestId, std::unique_ptr<PendingSend> send) {
  deadlines_.emplace(send->deadline, requestId);
  if (!timerArmed_ || send->deadline < armedFor_) ArmDeadlineTimer(send->deadline);
  PendingSend& entry = *send;
  pending_.emplace(requestId, std::move(send));
  if (state_ == State::Connected) {
    WriteRequest(entry);
    return;
  }
  waiting_.push_back(requestId);
  if (state_ == State::Idle) Connect();
}

void SenderPeer::OnAnswer(PeerChannel& channel, Frame frame) {
  if (&channel != channel_.get()) return;
  channel.answeredSinceIdle = true;
  switch (frame.kind) {
    case FrameKind::Answer: {
      if (frame.profileId != options_.profileId) {
        Complete(frame.requestId, SendStatus::Undeliverable, nullptr);
        return;
      }
      std::optional<Group> result;
      if (frame.document.HasGroup(proto::kResultGroup))
        result = frame.document.TakeGroup(proto::kResultGroup);
      Complete(frame.requestId, SendStatus::Answered, result ? &*result : nullptr);
      return;
    }
    case FrameKind::UnknownCommand:
    case FrameKind::WrongProfile:
      Complete(frame.requestId, SendStatus::Undeliverable, nullptr);
      return;
    case FrameKind::Request:
      break;
  }
  // A peer that sends requests is not a listener of ours.
  channel.Close();
  OnLost(channel, ChannelEnd::Malformed);
}

void SenderPeer::OnLost(PeerChannel& channel, ChannelEnd end) {
  if (&channel != channel_.get()) return;
  const bool mayResend = channel.idleSpell && !channel.answeredSinceIdle &&
                         (end == ChannelEnd::Closed || end == ChannelEnd::Failed);
  channel_.reset();
  state_ = State::Idle;
  if (mayResend) {
    for (auto& [requestId, send] : pending_)
      if (send->resendable) {
        send->resendable = false;  // once only
        waiting_.push_back(requestId);
      }
  }
  FailAllBut(waiting_);
  if (!waiting_.empty()) Connect();
}

void SenderPeer::Shutdown() {
  ++attempt_;
  resolver_.cancel();
  deadlineTimer_.cancel();
  if (connecting_) {
    asio::error_code ignored;
    connecting_->close(ignored);
    connecting_.reset();
  }
  if (channel_) channel_->Close();
  channel_.reset();
  state_ = State::Idle;
  FailAll();
}

void SenderPeer::Connect() {
  state_ = State::Connecting;
  const uint64_t attempt = ++attempt_;
  resolver_.async_resolve(
      host_, port_, asio::ip::tcp::resolver::numeric_service,
      [this, attempt](const asio::error_code& ec, asio::ip::tcp::resolver::results_type results) {
        if (attempt != attempt_) return;
        if (ec) {
          ConnectFailed();
          return;
        }
        connecting_ = std::make_shared<asio::ip::tcp::socket>(io_);
        asio::async_connect(*connecting_, results,
                            [this, attempt, socket = connecting_](const asio::error_code& connectError,
                                                                  const asio::ip::tcp::endpoint&) {
                              if (attempt != attempt_) return;
                              connecting_.reset();
                              if (connectError) {
                                ConnectFailed();
                                return;
                              }
                              Connected(std::move(*socket));
                            });
      });
}

// One timer for all pending sends, set to the earliest deadline. A send that completes in
// time leaves the timer as it is; when it fires early it just moves on to the next deadline.
void SenderPeer::ArmDeadlineTimer(SendClock::time_point when) {
  armedFor_ = when;
  timerArmed_ = true;
  deadlineTimer_.expires_at(when);
  deadlineTimer_.async_wait([this, when](const asio::error_code& ec) {
    if (ec || !timerArmed_ || when != armedFor_) return;
    timerArmed_ = false;
    const auto now = SendClock::now();
    while (!deadlines_.empty() && deadlines_.begin()->first <= now)
      Complete(deadlines_.begin()->second, SendStatus::TimedOut, nullptr);
    if (!deadlines_.empty()) ArmDeadlineTimer(deadlines_.begin()->first);
  });
}

void SenderPeer::ConnectFailed() {
  state_ = State::Idle;
  FailAll();
}

void SenderPeer::Connected(asio::ip::tcp::socket socket) {
  asio::error_code ignored;
  socket.set_option(asio::ip::tcp::no_delay(true), ignored);
  channel_ = std::make_shared<PeerChannel>(std::move(socket), options_.maxFrameBytes, *this);
  state_ = State::Connected;
  channel_->StartReading();
  std::vector<uint64_t> waiting = std::move(waiting_);
  waiting_.clear();
  for (uint64_t requestId : waiting) {
    auto it = pending_.find(requestId);
    if (it != pending_.end()) WriteRequest(*it->second);
  }
}

void SenderPeer::WriteRequest(PendingSend& send) {
  if (channel_->idleSpell && !channel_->answeredSinceIdle) {
    send.resendable = true;
    channel_->Write(send.bytes);  // keeps its bytes for a second attempt
  } else {
    channel_->Write(std::move(send.bytes));
  }
}

void SenderPeer::FailAll() {
  waiting_.clear();
  FailAllBut(waiting_);
}

// Completes every pending send as undeliverable except those listed.
void SenderPeer::FailAllBut(const std::vector<uint64_t>& kept) {
  std::vector<uint64_t> failed;
  for (const auto& [requestId, send] : pending_)
    if (std::find(kept.begin(), kept.end(), requestId) == kept.end()) failed.push_back(requestId);
  for (uint64_t requestId : failed) Complete(requestId, SendStatus::Undeliverable, nullptr);
}

// The one completion of a send; later calls for the same request find nothing.
void SenderPeer::Complete(uint64_t requestId, SendStatus status, Group* result) {
  auto it = pending_.find(requestId);
  if (it == pending_.end()) return;
  std::unique_ptr<PendingSend> send = std::move(it->second);
  pending_.erase(it);
  deadlines_.erase({send->deadline, requestId});
  if (pending_.empty() && channel_) {
    channel_->idleSpell = true;
    channel_->answeredSinceIdle = false;
  }
  deliver_(std::move(send->onComplete), MakeCompletion(status, *send, result));
}

}  // namespace harlune::messaging
