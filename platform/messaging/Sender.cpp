/*
 * Sender::Impl runs one io_context on its own thread. Send validates and encodes on the caller's
 * thread, then posts the PendingSend to the I/O thread, which hands it to the SenderPeer for its
 * "host:port", created on first use. peers_ and shuttingDown_ are touched only there, so every
 * call that reaches them is posted; request ids come from an atomic counter. The destructor posts
 * the shutdown of every peer, drops the work guard and joins the thread.
 */
#include "platform/messaging/Sender.h"

#include <algorithm>
#include <array>
#include <asio.hpp>
#include <atomic>
#include <charconv>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/messaging/NameLookups.h"
#include "platform/messaging/SenderPeer.h"
#include "protocol/Protocol.h"
#include "protocol/Repetition.h"

namespace harlune::messaging {

namespace proto = harlune::protocol;

namespace {

// Lookups under way at once; a lookup that finds every thread busy waits for one.
constexpr std::size_t kLookupThreads = 16;

constexpr std::array<std::string_view, 2> kCredentialKeys = {proto::key::DepUserName,
                                                             proto::key::DepPassword};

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
std::vector<uint8_t> EncodeRequest(uint64_t requestId, const std::string& profileId,
                                   const CommandMessage& message) {
  // The copy is made only when a credential key is present.
  if (CarriesCredentials(message.document))
    return EncodeFrame(FrameKind::Request, requestId, message.commandId, profileId,
                       WireCopyOf(message.document));
  return EncodeFrame(FrameKind::Request, requestId, message.commandId, profileId, message.document);
}

void ValidatePort(const std::string& port) {
  unsigned value = 0;
  const char* end = port.data() + port.size();
  const auto [rest, ec] = std::from_chars(port.data(), end, value);
  // from_chars takes digits only, rest != end rejects trailing text such as "80x", and 0 or
  // anything above 65535 is refused.
  if (port.empty() || ec != std::errc() || rest != end || value == 0 || value > 65535)
    throw std::invalid_argument("Invalid port \"" + port + "\"");
}

}  // namespace

class Sender::Impl {
 public:
  explicit Impl(SenderOptions options)
      : options_(std::move(options)), deliver_(options_), work_(asio::make_work_guard(io_)) {
    // The work guard keeps run from returning while no work is queued.
    thread_ = std::thread([this] { io_.run(); });
  }

  ~Impl() {
    // Sends posted before this lambda reach their peers first; any posted after it find
    // shuttingDown_ and complete as Undeliverable.
    asio::post(io_, [this] {
      shuttingDown_ = true;
      for (auto& [name, peer] : peers_) peer->Shutdown();
    });
    // Dropping the guard lets run return once the queue empties, which join waits for.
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
    // The limit is on the body: with the default 1 MiB, a frame whose bytes past the header number
    // 1048576 passes, and one more byte raises.
    if (bytes.size() - kFrameHeaderBytes > options_.maxFrameBytes)
      throw std::runtime_error("Command " + std::to_string(message.commandId) + " is too large to send (" +
                               std::to_string(bytes.size()) + " bytes)");
    auto send = std::make_unique<PendingSend>();
    send->commandId = message.commandId;
    send->repeatable = proto::IsHarmlessWhenRepeated(message.commandId);
    // The Parameter group is taken only after encoding, so the request still carries it; the
    // completion gets this local copy, credentials included.
    send->parameter = message.document.TakeGroup(proto::kParameterGroup);
    send->onComplete = std::move(onComplete);
    send->bytes = std::move(bytes);
    // The deadline counts from here, lookup and connecting included.
    send->deadline = SendClock::now() + timeout;
    send->timeout = timeout;
    asio::post(io_, [this, peerName = host + ":" + port, host, port, requestId,
                     send = std::move(send)]() mutable {
      if (shuttingDown_) {
        deliver_(std::move(send->onComplete), MakeCompletion(SendStatus::Undeliverable, *send, nullptr));
        return;
      }
      auto it = peers_.find(peerName);
      if (it == peers_.end())
        it = peers_.emplace(peerName, std::make_unique<SenderPeer>(io_, options_, deliver_, lookups_, host, port))
                 .first;
      it->second->Submit(requestId, std::move(send));
    });
  }

  void CancelUnwritten() {
    asio::post(io_, [this] {
      for (auto& [name, peer] : peers_) peer->CancelUnwritten();
    });
  }

 private:
  SenderOptions options_;
  CompletionDelivery deliver_;
  asio::io_context io_{1};  // run by one thread
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  NameLookups lookups_{io_, kLookupThreads};
  std::unordered_map<std::string, std::unique_ptr<SenderPeer>> peers_;  // I/O thread only
  bool shuttingDown_ = false;                                           // I/O thread only
  std::atomic<uint64_t> nextRequestId_{1};
  std::thread thread_;
};

Sender::Sender(SenderOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// Defined here, where Impl is complete, as the unique_ptr's deleter needs.
Sender::~Sender() = default;

void Sender::Send(const std::string& host, const std::string& port, CommandMessage message,
                  std::chrono::milliseconds timeout, CompletionHandler onComplete) {
  impl_->Send(host, port, std::move(message), timeout, std::move(onComplete));
}

void Sender::CancelUnwritten() { impl_->CancelUnwritten(); }

}  // namespace harlune::messaging
