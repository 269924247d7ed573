#pragma once
// The sender's side of one host and port: its pending commands, their deadlines and the one
// connection they share. Used by Sender on its I/O thread only.
//
// A numeric address is connected to at once; a name is looked up first (NameLookups), within
// kLookupLimit, and the address that connected last time is tried first. The addresses of a name
// are tried in turn, each beside those before it: an attempt that has not connected within
// kNextAddressAfter (or that failed) lets the next address start, the first attempt to connect
// wins and the others are closed; the attempt fails when every address has failed. An attempt
// whose first packets went unanswered waits for the kernel's backed-off retries, so each
// kConnectRetry, and for each new send, one address last tried kConnectRetry ago or more is
// tried afresh: one that failed (it refused, say), or else the one whose attempt has waited
// longest (never simply the first again). A send after an outage, or on a link that loses
// packets, thus does not wait for the retries of an attempt started during the loss.
//
// A send that times out on a connection that has brought nothing since its request was written
// ends that connection as dead, unless a command with a longer time-out is still owed on it: a
// busy agent may take longer than a short time-out allows. So does any time-out on a connection
// that holds part of a frame whose rest has stopped coming for kFrameStall: every answer behind
// it is held back. A new command given to a connection on which bytes written kConnectRetry ago
// still have no acknowledgement from the peer's system while the kernel retransmits them (its
// traffic is being lost) ends it too, rather than queue behind the kernel's backed-off
// retransmissions. Ending a connection fails no command before its time-out: the commands owed
// on it that are harmless when repeated go out again on a new connection, in the order they
// were written (the peer may have had them already and then does them twice; only the answer
// on the new connection is taken); any other keeps waiting for its time-out, as its answer can
// no longer come.

#include <asio.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/messaging/FrameChannel.h"
#include "platform/messaging/NameLookups.h"
#include "platform/messaging/SendFailure.h"
#include "platform/messaging/Sender.h"

namespace harlune::messaging {

using SendClock = std::chrono::steady_clock;

inline constexpr auto kLookupLimit = std::chrono::seconds(10);
inline constexpr auto kConnectRetry = std::chrono::seconds(1);
inline constexpr auto kNextAddressAfter = std::chrono::milliseconds(250);
inline constexpr auto kFrameStall = std::chrono::seconds(1);

struct PendingSend {
  int32_t commandId = 0;
  Group parameter;  // the local copy, credentials included
  CompletionHandler onComplete;
  std::vector<uint8_t> bytes;  // the encoded request, kept in case it has to be written again
  SendClock::time_point deadline;
  SendClock::duration timeout{};
  bool repeatable = false;  // harmless when the peer gets it twice, so it may be sent again
  bool resendable = false;  // written to a reused connection that has not answered since
  bool written = false;     // handed to the current connection
  bool everWritten = false;  // handed to a connection, so the peer may have seen it
  bool awaitingTimeOut = false;  // owed on a connection that was ended; only its time-out ends it
  // Where it was written: the connection's received bytes then, its place in the stream, when.
  uint64_t receivedAtWrite = 0;
  uint64_t streamStart = 0;
  uint64_t streamEnd = 0;
  SendClock::time_point writtenAt;
};

// The completion of a send: its local "Parameter" group and, when given, the answer's "Result".
Completion MakeCompletion(SendStatus status, PendingSend& send, Group* result, std::string failure = {});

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
             NameLookups& lookups, std::string host, std::string port);
  SenderPeer(const SenderPeer&) = delete;
  SenderPeer& operator=(const SenderPeer&) = delete;

  void Submit(uint64_t requestId, std::unique_ptr<PendingSend> send);
  // Completes every send whose request has not been written as not sent, and gives up the
  // lookup or connection attempt they waited for.
  void CancelUnwritten();
  // Closes the connection and completes every pending send as undeliverable.
  void Shutdown();

  // Called by the connection.
  void OnAnswer(PeerChannel& channel, Frame frame);
  void OnLost(PeerChannel& channel, SendFailure failure, bool mayResend);

 private:
  enum class State { Idle, Resolving, Connecting, Connected };

  // One connection attempt to one address of endpoints_.
  struct AddressAttempt {
    uint64_t id = 0;
    std::size_t endpoint = 0;
    std::shared_ptr<asio::ip::tcp::socket> socket;
  };

  void Connect();
  void Resolved(NameLookups::Endpoints endpoints);
  void StartConnecting();
  void StartNextAddress();
  void StartAddressAttempt(std::size_t endpoint);
  void AddressAttemptEnded(uint64_t id, const asio::error_code& error);
  void RestartLongestWaitingAttempt();
  void CloseAddressAttempts();
  void ConnectFailed(SendFailure failure);
  void Connected(asio::ip::tcp::socket socket);
  void GiveUpAttempt();
  void WriteRequest(PendingSend& send);
  void ArmDeadlineTimer(SendClock::time_point when);
  void DeadlinesPassed();
  bool IsDead(const PendingSend& timedOut) const;
  bool IsStalled() const;
  void EndDeadConnection();
  SendFailure WaitingFailure() const;
  void FailAll(SendStatus status, SendFailure failure);
  void FailAllBut(const std::vector<uint64_t>& kept, SendStatus status, SendFailure failure);
  void Complete(uint64_t requestId, SendStatus status, Group* result, SendFailure failure);

  asio::io_context& io_;
  const SenderOptions& options_;
  const CompletionDelivery& deliver_;
  NameLookups& lookups_;
  const std::string host_;
  const std::string port_;
  State state_ = State::Idle;
  uint64_t attempt_ = 0;  // a lookup or connection attempt whose number is not this one is stale
  uint64_t lookup_ = 0;   // the lookup under way while Resolving
  asio::steady_timer lookupTimer_;
  NameLookups::Endpoints endpoints_;  // of the last lookup, for a fresh attempt
  std::optional<asio::ip::tcp::endpoint> lastConnected_;
  std::vector<AddressAttempt> addressAttempts_;  // while Connecting
  std::size_t nextEndpoint_ = 0;                 // the first address not tried yet
  std::vector<SendClock::time_point> addressStarted_;  // when each address was last tried
  uint64_t nextAddressAttempt_ = 0;
  SendFailure connectFailure_ = SendFailure::ConnectFailed;  // of the last address that failed
  asio::steady_timer nextAddressTimer_;
  uint64_t nextAddressTimerSet_ = 0;  // a timer's firing that is not the last one set is stale
  std::shared_ptr<PeerChannel> channel_;
  std::unordered_map<uint64_t, std::unique_ptr<PendingSend>> pending_;
  std::vector<uint64_t> waiting_;  // sent before the connection was up, in order
  std::set<std::pair<SendClock::time_point, uint64_t>> deadlines_;
  asio::steady_timer deadlineTimer_;
  bool timerArmed_ = false;
  SendClock::time_point armedFor_;
};

}  // namespace harlune::messaging
