#include "platform/messaging/Sender.h"

#include <asio.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/messaging/FrameChannel.h"
#include "protocol/Protocol.h"

namespace harlune::messaging {

namespace proto = harlune::protocol;

namespace {

constexpr std::array<std::string_view, 2> kCredentialKeys = {proto::key::DepUserName, proto::key::DepPassword};

bool CarriesCredentials(const Document& document) {
  return std::any_of(kCredentialKeys.begin(), kCredentialKeys.end(),
                     [&](std::string_view key) { return document.HasKey(proto::kParameterGroup, key); });
}

}  // namespace

Document WireCopyOf(const Document& document) {
  Document wire = document;
  for (std::string_view key : kCredentialKeys)
    if (wire.HasKey(proto::kParameterGroup, key)) wire.SetString(proto::kParameterGroup, key, "");
  return wire;
}

namespace {

// The encoded request; a document without credentials goes out as it stands, uncopied.
std::vector<uint8_t> EncodeRequest(uint64_t requestId, const std::string& profileId, const CommandMessage& message) {
  if (CarriesCredentials(message.document))
    return EncodeFrame(FrameKind::Request, requestId, message.commandId, profileId, WireCopyOf(message.document));
  return EncodeFrame(FrameKind::Request, requestId, message.commandId, profileId, message.document);
}

void ValidatePort(const std::string& port) {
  unsigned value = 0;
  const char* end = port.data() + port.size();
  const auto [rest, ec] = std::from_chars(port.data(), end, value);
  if (port.empty() || ec != std::errc() || rest != end || value == 0 || value > 65535)
    throw std::invalid_argument("Invalid port \"" + port + "\"");
}

struct PendingSend {
  int32_t commandId;
  Group parameter;  // the local copy, credentials included
  CompletionHandler onComplete;
  std::vector<uint8_t> bytes;  // the encoded request while it may still have to be written
  std::chrono::steady_clock::time_point deadline;
  bool resendable = false;     // written to a reused connection that has not answered since
};

// Hands a completion to the caller's executor, or runs it here when there is none.
class CompletionDelivery {
 public:
  explicit CompletionDelivery(const SenderOptions& options) : options_(options) {}
  void operator()(CompletionHandler handler, Completion completion) const {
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

 private:
  const SenderOptions& options_;
};

class Peer;

class PeerChannel : public FrameChannel {
 public:
  PeerChannel(asio::ip::tcp::socket socket, std::size_t maxBodyBytes, Peer& peer)
      : FrameChannel(std::move(socket), maxBodyBytes), peer_(peer) {}

  // The listener may close a connection that stayed idle just as a new request goes out.
  // Requests written after an idle spell, on a connection that has not answered since, were
  // then never read, and are sent once more on a new connection.
  bool idleSpell = false;        // every earlier request has completed at least once
  bool answeredSinceIdle = false;

 protected:
  void OnFrame(Frame frame) override;
  void OnEnd(ChannelEnd end, const std::string& description) override;

 private:
  Peer& peer_;
};

// All commands to one host and port, and the one connection they share. I/O thread only.
class Peer {
 public:
  Peer(asio::io_context& io, const SenderOptions& options, const CompletionDelivery& deliver,
       std::string host, std::string port)
      : io_(io), options_(options), deliver_(deliver), host_(std::move(host)), port_(std::move(port)),
        resolver_(io), deadlineTimer_(io) {}

  void Submit(uint64_t requestId, std::unique_ptr<PendingSend> send) {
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

  void OnAnswer(PeerChannel& channel, Frame frame) {
    if (&channel != channel_.get()) return;
    channel.answeredSinceIdle = true;
    switch (frame.kind) {
      case FrameKind::Answer: {
        if (frame.profileId != options_.profileId) {
          Complete(frame.requestId, SendStatus::Undeliverable, nullptr);
          return;
        }
        std::optional<Group> result;
        if (frame.document.Groups().contains(proto::kResultGroup))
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

  void OnLost(PeerChannel& channel, ChannelEnd end) {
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

  void Shutdown() {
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

 private:
  enum class State { Idle, Connecting, Connected };

  void Connect() {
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
  void ArmDeadlineTimer(std::chrono::steady_clock::time_point when) {
    armedFor_ = when;
    timerArmed_ = true;
    deadlineTimer_.expires_at(when);
    deadlineTimer_.async_wait([this, when](const asio::error_code& ec) {
      if (ec || !timerArmed_ || when != armedFor_) return;
      timerArmed_ = false;
      const auto now = std::chrono::steady_clock::now();
      while (!deadlines_.empty() && deadlines_.begin()->first <= now)
        Complete(deadlines_.begin()->second, SendStatus::TimedOut, nullptr);
      if (!deadlines_.empty()) ArmDeadlineTimer(deadlines_.begin()->first);
    });
  }

  void ConnectFailed() {
    state_ = State::Idle;
    FailAll();
  }

  void Connected(asio::ip::tcp::socket socket) {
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

  void WriteRequest(PendingSend& send) {
    if (channel_->idleSpell && !channel_->answeredSinceIdle) {
      send.resendable = true;
      channel_->Write(send.bytes);  // keeps its bytes for a second attempt
    } else {
      channel_->Write(std::move(send.bytes));
    }
  }

  void FailAll() {
    waiting_.clear();
    FailAllBut(waiting_);
  }

  // Completes every pending send as undeliverable except those listed.
  void FailAllBut(const std::vector<uint64_t>& kept) {
    std::vector<uint64_t> failed;
    for (const auto& [requestId, send] : pending_)
      if (std::find(kept.begin(), kept.end(), requestId) == kept.end()) failed.push_back(requestId);
    for (uint64_t requestId : failed) Complete(requestId, SendStatus::Undeliverable, nullptr);
  }

  // The one completion of a send; later calls for the same request find nothing.
  void Complete(uint64_t requestId, SendStatus status, Group* result) {
    auto it = pending_.find(requestId);
    if (it == pending_.end()) return;
    std::unique_ptr<PendingSend> send = std::move(it->second);
    pending_.erase(it);
    deadlines_.erase({send->deadline, requestId});
    if (pending_.empty() && channel_) {
      channel_->idleSpell = true;
      channel_->answeredSinceIdle = false;
    }
    Completion completion{status, send->commandId, {}};
    completion.document.SetGroup(proto::kParameterGroup, std::move(send->parameter));
    if (result != nullptr) completion.document.SetGroup(proto::kResultGroup, std::move(*result));
    deliver_(std::move(send->onComplete), std::move(completion));
  }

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
  std::set<std::pair<std::chrono::steady_clock::time_point, uint64_t>> deadlines_;
  asio::steady_timer deadlineTimer_;
  bool timerArmed_ = false;
  std::chrono::steady_clock::time_point armedFor_;
};

void PeerChannel::OnFrame(Frame frame) { peer_.OnAnswer(*this, std::move(frame)); }

void PeerChannel::OnEnd(ChannelEnd end, const std::string&) { peer_.OnLost(*this, end); }

}  // namespace

class Sender::Impl {
 public:
  explicit Impl(SenderOptions options)
      : options_(std::move(options)), deliver_(options_), work_(asio::make_work_guard(io_)) {
    thread_ = std::thread([this] { io_.run(); });
  }

  ~Impl() {
    asio::post(io_, [this] {
      shuttingDown_ = true;
      for (auto& [name, peer] : peers_) peer->Shutdown();
    });
    work_.reset();
    thread_.join();
  }

  void Send(const std::string& host, const std::string& port, CommandMessage message,
            std::chrono::milliseconds timeout, CompletionHandler onComplete) {
    if (host.empty()) throw std::invalid_argument("No host to send the command to");
    ValidatePort(port);
    if (timeout.count() <= 0) throw std::invalid_argument("The time-out of a command must be positive");
    const uint64_t requestId = nextRequestId_++;
    std::vector<uint8_t> bytes = EncodeRequest(requestId, options_.profileId, message);
    if (bytes.size() - kFrameHeaderBytes > options_.maxFrameBytes)
      throw std::runtime_error("Command " + std::to_string(message.commandId) +
                               " is too large to send (" + std::to_string(bytes.size()) + " bytes)");
    auto send = std::make_unique<PendingSend>(
        PendingSend{message.commandId, message.document.TakeGroup(proto::kParameterGroup),
                    std::move(onComplete), std::move(bytes), std::chrono::steady_clock::now() + timeout});
    asio::post(io_, [this, peerName = host + ":" + port, host, port, requestId,
                     send = std::move(send)]() mutable {
      if (shuttingDown_) {
        Completion completion{SendStatus::Undeliverable, send->commandId, {}};
        completion.document.SetGroup(proto::kParameterGroup, std::move(send->parameter));
        deliver_(std::move(send->onComplete), std::move(completion));
        return;
      }
      auto it = peers_.find(peerName);
      if (it == peers_.end())
        it = peers_.emplace(peerName, std::make_unique<Peer>(io_, options_, deliver_, host, port)).first;
      it->second->Submit(requestId, std::move(send));
    });
  }

 private:
  SenderOptions options_;
  CompletionDelivery deliver_;
  asio::io_context io_{1};  // run by one thread
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::unordered_map<std::string, std::unique_ptr<Peer>> peers_;  // I/O thread only
  bool shuttingDown_ = false;                                     // I/O thread only
  std::atomic<uint64_t> nextRequestId_{1};
  std::thread thread_;
};

Sender::Sender(SenderOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

Sender::~Sender() = default;

void Sender::Send(const std::string& host, const std::string& port, CommandMessage message,
                  std::chrono::milliseconds timeout, CompletionHandler onComplete) {
  impl_->Send(host, port, std::move(message), timeout, std::move(onComplete));
}

}  // namespace harlune::messaging
