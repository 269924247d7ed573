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

void PeerChannel::OnEnd(ChannelEnd end, std::string_view) {
  peer_.OnLost(*this, EndFailure(end), end == ChannelEnd::Closed || end == ChannelEnd::Failed);
}

Completion MakeCompletion(SendStatus status, PendingSend& send, Group* result, std::string failure) {
  Completion completion{status, send.commandId, {}, std::move(failure), send.everWritten};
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
                       NameLookups& lookups, std::string host, std::string port)
    : io_(io),
      options_(options),
      deliver_(deliver),
      lookups_(lookups),
      host_(std::move(host)),
      port_(std::move(port)),
      lookupTimer_(io),
      nextAddressTimer_(io),
      deadlineTimer_(io) {}

void SenderPeer::Submit(uint64_t requestId, std::unique_ptr<PendingSend> send) {
  deadlines_.emplace(send->deadline, requestId);
  if (!timerArmed_ || send->deadline < armedFor_) ArmDeadlineTimer(send->deadline);
  PendingSend& entry = *send;
  pending_.emplace(requestId, std::move(send));
  if (state_ == State::Connected && IsStalled()) EndDeadConnection();
  if (state_ == State::Connected) {
    WriteRequest(entry);
    return;
  }
  waiting_.push_back(requestId);
  switch (state_) {
    case State::Idle:
      Connect();
      return;
    case State::Connecting:
      RestartLongestWaitingAttempt();
      return;
    case State::Resolving:
    case State::Connected:
      return;
  }
}

void SenderPeer::OnAnswer(PeerChannel& channel, Frame frame) {
  if (&channel != channel_.get()) return;
  channel.answeredSinceIdle = true;
  if (frame.kind != FrameKind::Request) {
    const auto it = pending_.find(frame.requestId);
    if (it == pending_.end() || !it->second->written) return;  // late, or not asked on this connection
    SendFailure failure = SendFailure::None;
    if (frame.kind == FrameKind::UnknownCommand)
      failure = SendFailure::UnknownCommand;
    else if (frame.kind == FrameKind::WrongProfile || frame.profileId != options_.profileId)
      failure = SendFailure::WrongProfile;
    else if (it->second->commandId != frame.commandId)
      failure = SendFailure::AnswerToAnotherCommand;
    if (failure != SendFailure::None) {
      Complete(frame.requestId, SendStatus::Undeliverable, nullptr, failure);
      return;
    }
    std::optional<Group> result;
    if (frame.document.HasGroup(proto::kResultGroup)) result = frame.document.TakeGroup(proto::kResultGroup);
    Complete(frame.requestId, SendStatus::Answered, result ? &*result : nullptr, SendFailure::None);
    return;
  }
  // A peer that sends requests is not a listener of ours.
  channel.Close();
  OnLost(channel, SendFailure::RequestInsteadOfAnswer, false);
}

void SenderPeer::OnLost(PeerChannel& channel, SendFailure failure, bool closedOrFailed) {
  if (&channel != channel_.get()) return;
  const bool mayResend = closedOrFailed && channel.idleSpell && !channel.answeredSinceIdle;
  channel_.reset();
  state_ = State::Idle;
  if (mayResend) {
    for (auto& [requestId, send] : pending_)
      if (send->resendable) {
        send->resendable = false;  // once only
        send->written = false;
        waiting_.push_back(requestId);
      }
  }
  FailAllBut(waiting_, SendStatus::Undeliverable, failure);
  if (!waiting_.empty()) Connect();
}

void SenderPeer::CancelUnwritten() {
  // Every send not written waits here, and so do those owed on an ended connection that go out
  // again: the peer may have had these, so they wait for their answers.
  std::vector<uint64_t> unwritten;
  for (uint64_t requestId : waiting_)
    if (!pending_.at(requestId)->everWritten) unwritten.push_back(requestId);
  for (uint64_t requestId : unwritten)
    Complete(requestId, SendStatus::Undeliverable, nullptr, SendFailure::NotSent);
  if (waiting_.empty() && (state_ == State::Resolving || state_ == State::Connecting)) GiveUpAttempt();
}

void SenderPeer::Shutdown() {
  GiveUpAttempt();
  deadlineTimer_.cancel();
  if (channel_) channel_->Close();
  channel_.reset();
  state_ = State::Idle;
  std::vector<uint64_t> all;
  for (const auto& [requestId, send] : pending_) all.push_back(requestId);
  for (uint64_t requestId : all) {
    const bool written = pending_.at(requestId)->everWritten;
    Complete(requestId, SendStatus::Undeliverable, nullptr,
             written ? SendFailure::StoppedWaiting : SendFailure::NotSent);
  }
}

void SenderPeer::Connect() {
  asio::error_code notNumeric;
  const asio::ip::address address = asio::ip::make_address(host_, notNumeric);
  if (!notNumeric) {
    endpoints_ = {asio::ip::tcp::endpoint(address, static_cast<unsigned short>(std::stoul(port_)))};
    StartConnecting();
    return;
  }
  state_ = State::Resolving;
  const uint64_t attempt = ++attempt_;
  lookup_ = lookups_.Start(host_, port_, [this, attempt](NameLookups::Endpoints endpoints) {
    if (attempt == attempt_) Resolved(std::move(endpoints));
  });
  lookupTimer_.expires_after(kLookupLimit);
  lookupTimer_.async_wait([this, attempt](const asio::error_code& ec) {
    if (ec || attempt != attempt_) return;
    GiveUpAttempt();
    FailAll(SendStatus::Undeliverable, SendFailure::NameLookupTooSlow);
  });
}

void SenderPeer::Resolved(NameLookups::Endpoints endpoints) {
  lookupTimer_.cancel();
  if (endpoints.empty()) {
    ++attempt_;
    state_ = State::Idle;
    FailAll(SendStatus::Undeliverable, SendFailure::NameNotResolved);
    return;
  }
  endpoints_ = std::move(endpoints);
  // The address that connected last time first: it is likely to again, and a dead one listed
  // before it then costs nothing.
  if (lastConnected_) {
    const auto last = std::find(endpoints_.begin(), endpoints_.end(), *lastConnected_);
    if (last != endpoints_.end()) std::rotate(endpoints_.begin(), last, last + 1);
  }
  StartConnecting();
}

// A fresh round over the addresses, from the first.
void SenderPeer::StartConnecting() {
  CloseAddressAttempts();
  state_ = State::Connecting;
  ++attempt_;
  nextEndpoint_ = 0;
  addressStarted_.assign(endpoints_.size(), SendClock::time_point{});
  connectFailure_ = SendFailure::ConnectFailed;
  StartNextAddress();
}

// The next address starts beside those under way, and the one after it follows unless an
// attempt connects first. Once every address has been tried, one is tried afresh each
// kConnectRetry while the attempt lasts.
void SenderPeer::StartNextAddress() {
  if (nextEndpoint_ < endpoints_.size()) StartAddressAttempt(nextEndpoint_++);
  const bool more = nextEndpoint_ < endpoints_.size();
  const uint64_t set = ++nextAddressTimerSet_;
  nextAddressTimer_.expires_after(more ? std::chrono::duration_cast<SendClock::duration>(kNextAddressAfter)
                                       : std::chrono::duration_cast<SendClock::duration>(kConnectRetry));
  nextAddressTimer_.async_wait([this, set, more](const asio::error_code& ec) {
    if (ec || set != nextAddressTimerSet_ || state_ != State::Connecting) return;
    if (!more) RestartLongestWaitingAttempt();
    StartNextAddress();
  });
}

void SenderPeer::StartAddressAttempt(std::size_t endpoint) {
  addressStarted_[endpoint] = SendClock::now();
  AddressAttempt attempt{++nextAddressAttempt_, endpoint, std::make_shared<asio::ip::tcp::socket>(io_)};
  attempt.socket->async_connect(endpoints_[endpoint],
                                [this, round = attempt_, id = attempt.id, socket = attempt.socket](
                                    const asio::error_code& error) {
                                  if (round == attempt_) AddressAttemptEnded(id, error);
                                });
  addressAttempts_.push_back(std::move(attempt));
}

void SenderPeer::AddressAttemptEnded(uint64_t id, const asio::error_code& error) {
  const auto it = std::find_if(addressAttempts_.begin(), addressAttempts_.end(),
                               [&](const AddressAttempt& attempt) { return attempt.id == id; });
  if (it == addressAttempts_.end()) return;  // closed meanwhile
  if (!error) {
    std::shared_ptr<asio::ip::tcp::socket> socket = std::move(it->socket);
    lastConnected_ = endpoints_[it->endpoint];
    addressAttempts_.erase(it);
    CloseAddressAttempts();
    Connected(std::move(*socket));
    return;
  }
  connectFailure_ = ConnectFailure(error);
  addressAttempts_.erase(it);
  if (nextEndpoint_ < endpoints_.size())
    StartNextAddress();  // at once: this address is done with
  else if (addressAttempts_.empty())
    ConnectFailed(connectFailure_);
}

// Of the addresses last tried kConnectRetry ago or more, one is tried afresh: one whose attempt
// failed (it refused, say), or else the one whose attempt under way has waited longest. The
// attempts beside it go on.
void SenderPeer::RestartLongestWaitingAttempt() {
  const auto now = SendClock::now();
  const auto underWay = [&](std::size_t endpoint) {
    return std::find_if(addressAttempts_.begin(), addressAttempts_.end(), [&](const AddressAttempt& attempt) {
      return attempt.endpoint == endpoint;
    });
  };
  std::optional<std::size_t> pick;
  bool pickUnderWay = true;
  for (std::size_t endpoint = 0; endpoint < nextEndpoint_; ++endpoint) {
    if (now - addressStarted_[endpoint] < kConnectRetry) continue;
    const bool under = underWay(endpoint) != addressAttempts_.end();
    if (!pick || (pickUnderWay && !under) ||
        (under == pickUnderWay && addressStarted_[endpoint] < addressStarted_[*pick])) {
      pick = endpoint;
      pickUnderWay = under;
    }
  }
  if (!pick) return;
  if (const auto under = underWay(*pick); under != addressAttempts_.end()) {
    asio::error_code ignored;
    under->socket->close(ignored);
    addressAttempts_.erase(under);
  }
  StartAddressAttempt(*pick);
}

void SenderPeer::CloseAddressAttempts() {
  ++nextAddressTimerSet_;
  nextAddressTimer_.cancel();
  for (AddressAttempt& attempt : addressAttempts_) {
    asio::error_code ignored;
    attempt.socket->close(ignored);
  }
  addressAttempts_.clear();
}

// Nothing waits for the lookup or connection attempt under way any more.
void SenderPeer::GiveUpAttempt() {
  ++attempt_;
  lookupTimer_.cancel();
  if (state_ == State::Resolving) lookups_.Cancel(lookup_);
  CloseAddressAttempts();
  if (state_ != State::Connected) state_ = State::Idle;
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
    DeadlinesPassed();
    if (!deadlines_.empty()) ArmDeadlineTimer(deadlines_.begin()->first);
  });
}

void SenderPeer::DeadlinesPassed() {
  const auto now = SendClock::now();
  bool dead = false;
  while (!deadlines_.empty() && deadlines_.begin()->first <= now) {
    const uint64_t requestId = deadlines_.begin()->second;
    const PendingSend& send = *pending_.at(requestId);
    dead = dead || (send.written && IsDead(send));
    Complete(requestId, SendStatus::TimedOut, nullptr,
             send.everWritten ? SendFailure::NoAnswerInTime : WaitingFailure());
  }
  if (dead)
    EndDeadConnection();
  else if (waiting_.empty() && (state_ == State::Resolving || state_ == State::Connecting))
    GiveUpAttempt();
}

// Nothing came in since the request was written, and nothing owed on the connection may still
// be worked on for longer; or the connection holds part of a frame whose rest stopped coming,
// which holds back every answer behind it.
bool SenderPeer::IsDead(const PendingSend& timedOut) const {
  if (!channel_) return false;
  if (channel_->EndsInsideFrame() && SendClock::now() - channel_->LastReceived() >= kFrameStall) return true;
  if (channel_->BytesReceived() != timedOut.receivedAtWrite) return false;
  return std::none_of(pending_.begin(), pending_.end(), [&](const auto& entry) {
    return entry.second->written && entry.second->timeout > timedOut.timeout;
  });
}

// Bytes written a while ago that the peer's system has not acknowledged, and the kernel sending
// them again: the traffic is lost.
bool SenderPeer::IsStalled() const {
  if (!channel_->Retransmitting()) return false;
  const auto now = SendClock::now();
  const uint64_t acknowledged = channel_->BytesAcknowledged();
  return std::any_of(pending_.begin(), pending_.end(), [&](const auto& entry) {
    const PendingSend& send = *entry.second;
    return send.written && send.streamEnd > acknowledged && now - send.writtenAt >= kConnectRetry;
  });
}

// The connection is given up. The commands owed on it whose time-outs have not passed go out
// again on a new connection when that is harmless; the others wait for their time-outs.
void SenderPeer::EndDeadConnection() {
  channel_->Abort();
  channel_.reset();
  state_ = State::Idle;
  const auto now = SendClock::now();
  std::vector<std::pair<uint64_t, uint64_t>> again;  // stream place, request id
  std::vector<uint64_t> owed;
  for (const auto& [requestId, send] : pending_) {
    if (!send->written) continue;
    send->written = false;
    send->resendable = false;
    if (send->deadline <= now)
      owed.push_back(requestId);
    else if (send->repeatable)
      again.emplace_back(send->streamStart, requestId);
    else
      send->awaitingTimeOut = true;
  }
  std::sort(again.begin(), again.end());
  for (const auto& [place, requestId] : again) waiting_.push_back(requestId);
  for (uint64_t requestId : owed) Complete(requestId, SendStatus::TimedOut, nullptr, SendFailure::NoAnswerInTime);
  if (!waiting_.empty()) Connect();
}

SendFailure SenderPeer::WaitingFailure() const {
  return state_ == State::Resolving ? SendFailure::NameLookupTooSlow : SendFailure::NoConnectionInTime;
}

void SenderPeer::ConnectFailed(SendFailure failure) {
  state_ = State::Idle;
  FailAll(SendStatus::Undeliverable, failure);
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
  send.written = true;
  send.everWritten = true;
  send.resendable = send.repeatable && channel_->idleSpell && !channel_->answeredSinceIdle;
  send.receivedAtWrite = channel_->BytesReceived();
  send.streamStart = channel_->BytesWritten();
  send.writtenAt = SendClock::now();
  channel_->Write(send.bytes);
  send.streamEnd = channel_->BytesWritten();
}

void SenderPeer::FailAll(SendStatus status, SendFailure failure) {
  waiting_.clear();
  FailAllBut(waiting_, status, failure);
}

// Completes every pending send except those listed and those that only their time-outs end.
void SenderPeer::FailAllBut(const std::vector<uint64_t>& kept, SendStatus status, SendFailure failure) {
  std::vector<uint64_t> failed;
  for (const auto& [requestId, send] : pending_)
    if (!send->awaitingTimeOut && std::find(kept.begin(), kept.end(), requestId) == kept.end())
      failed.push_back(requestId);
  for (uint64_t requestId : failed) Complete(requestId, status, nullptr, failure);
}

// The one completion of a send; later calls for the same request find nothing.
void SenderPeer::Complete(uint64_t requestId, SendStatus status, Group* result, SendFailure failure) {
  auto it = pending_.find(requestId);
  if (it == pending_.end()) return;
  std::unique_ptr<PendingSend> send = std::move(it->second);
  pending_.erase(it);
  deadlines_.erase({send->deadline, requestId});
  if (const auto waiting = std::find(waiting_.begin(), waiting_.end(), requestId); waiting != waiting_.end())
    waiting_.erase(waiting);
  if (pending_.empty() && channel_) {
    channel_->idleSpell = true;
    channel_->answeredSinceIdle = false;
  }
  deliver_(std::move(send->onComplete),
           MakeCompletion(status, *send, result, SendFailureText(failure, options_.maxFrameBytes)));
}

}  // namespace harlune::messaging
