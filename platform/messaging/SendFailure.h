#pragma once
// Why a send was not answered, as the words a completion carries: a phrase that follows the
// peer's name in a log line. One kind of failure always gives the same words.

#include <asio/error_code.hpp>
#include <cstddef>
#include <string>

#include "platform/messaging/FrameReader.h"

namespace harlune::messaging {

enum class SendFailure {
  None,               // answered
  NameNotResolved,    // the lookup of the host's name failed
  NameLookupTooSlow,  // the lookup did not finish within its limit or the send's time-out
  ConnectionRefused,
  HostUnreachable,
  NetworkUnreachable,
  ConnectFailed,       // any other error of the connection attempt
  NoConnectionInTime,  // the time-out passed while connecting
  NoAnswerInTime,      // the time-out passed after the request was written
  ClosedBeforeAnswer,  // the peer closed the connection between frames
  LostBeforeAnswer,    // a socket error on the connection
  FrameTooLarge,
  NotAFrame,
  WrongProfile,  // an answer or a rejection of a listener with another profile
  RequestInsteadOfAnswer,
  ClosedInsideFrame,
  AnswerToAnotherCommand,  // the answer's command id is not the request's
  UnknownCommand,          // the peer has no handler for the command id
  NotSent,                 // sending stopped before the request was written
  StoppedWaiting,          // sending stopped while the answer was still owed
};

// The words; the frame limit (a constant of the sender) is named in those about a frame too large.
std::string SendFailureText(SendFailure failure, std::size_t maxFrameBytes);

// The failure of a connection attempt that ended with this error.
SendFailure ConnectFailure(const asio::error_code& error);

// The failure of every answer owed on a connection that ended this way.
SendFailure EndFailure(ChannelEnd end);

// A byte count as "1 MiB", "64 KiB" or "1000 bytes".
std::string SizeText(std::size_t bytes);

}  // namespace harlune::messaging
