/*
 * Turns failure kinds into fixed phrases, and connect errors and channel ends into failure kinds.
 * Reachability phrases share one prefix and malformed-answer phrases another; only the
 * frame-too-large phrase holds a figure, the sender's constant limit.
 */
#include "platform/messaging/SendFailure.h"

#include <asio/error.hpp>

namespace harlune::messaging {

namespace {

constexpr std::string_view kNotReached = "could not be reached: ";
constexpr std::string_view kNotAnAnswer = "answered with something that is not an agent's answer: ";

// string_view has no operator+, so the head is copied into a string first.
std::string Phrase(std::string_view head, std::string_view tail) {
  std::string text(head);
  text += tail;
  return text;
}

}  // namespace

std::string SizeText(std::size_t bytes) {
  constexpr std::size_t kKiB = 1024;
  // The MiB test comes first since every MiB multiple is a KiB multiple too: 2097152 gives "2
  // MiB", not "2048 KiB". The bytes != 0 tests make 0 read "0 bytes" rather than "0 MiB"; 1000
  // gives "1000 bytes".
  if (bytes != 0 && bytes % (kKiB * kKiB) == 0) return std::to_string(bytes / (kKiB * kKiB)) + " MiB";
  if (bytes != 0 && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + " bytes";
}

std::string SendFailureText(SendFailure failure, std::size_t maxFrameBytes) {
  switch (failure) {
    case SendFailure::None:
      // An answered send carries no failure text.
      return {};
    case SendFailure::NameNotResolved:
      return Phrase(kNotReached, "the name could not be resolved");
    case SendFailure::NameLookupTooSlow:
      return Phrase(kNotReached, "the name could not be resolved in time");
    case SendFailure::ConnectionRefused:
      return Phrase(kNotReached, "connection refused");
    case SendFailure::HostUnreachable:
      return Phrase(kNotReached, "no route to the host");
    case SendFailure::NetworkUnreachable:
      return Phrase(kNotReached, "the network is unreachable");
    case SendFailure::ConnectFailed:
      return Phrase(kNotReached, "the connection failed");
    case SendFailure::NoConnectionInTime:
      return Phrase(kNotReached, "no connection within the time-out");
    case SendFailure::NoAnswerInTime:
      return "did not answer in time";
    case SendFailure::ClosedBeforeAnswer:
      return "closed the connection before answering";
    case SendFailure::LostBeforeAnswer:
      return "lost the connection before answering";
    case SendFailure::FrameTooLarge:
      return Phrase(kNotAnAnswer, "frame larger than " + SizeText(maxFrameBytes));
    case SendFailure::NotAFrame:
      return Phrase(kNotAnAnswer, "not a frame");
    case SendFailure::WrongProfile:
      return Phrase(kNotAnAnswer, "wrong profile");
    case SendFailure::RequestInsteadOfAnswer:
      return Phrase(kNotAnAnswer, "a request instead of an answer");
    case SendFailure::ClosedInsideFrame:
      return Phrase(kNotAnAnswer, "connection closed inside a frame");
    case SendFailure::AnswerToAnotherCommand:
      return Phrase(kNotAnAnswer, "the answer to another command");
    case SendFailure::UnknownCommand:
      return "does not know the command";
    case SendFailure::NotSent:
      return "was not asked: sending stopped";
    case SendFailure::StoppedWaiting:
      return "did not answer before sending stopped";
  }
  // A value outside the named ones also gives empty text.
  return {};
}

SendFailure ConnectFailure(const asio::error_code& error) {
  if (error == asio::error::connection_refused) return SendFailure::ConnectionRefused;
  if (error == asio::error::host_unreachable) return SendFailure::HostUnreachable;
  if (error == asio::error::network_unreachable) return SendFailure::NetworkUnreachable;
  // Every other error code is the generic ConnectFailed.
  return SendFailure::ConnectFailed;
}

SendFailure EndFailure(ChannelEnd end) {
  switch (end) {
    // A close between frames means the peer left before answering; a close inside one is reported
    // as a malformed answer.
    case ChannelEnd::Closed:
      return SendFailure::ClosedBeforeAnswer;
    case ChannelEnd::Truncated:
      return SendFailure::ClosedInsideFrame;
    case ChannelEnd::TooLarge:
      return SendFailure::FrameTooLarge;
    case ChannelEnd::Malformed:
      return SendFailure::NotAFrame;
    case ChannelEnd::Failed:
      return SendFailure::LostBeforeAnswer;
  }
  // A value outside the named ones counts as a lost connection.
  return SendFailure::LostBeforeAnswer;
}

}  // namespace harlune::messaging
