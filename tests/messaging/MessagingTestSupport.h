#pragma once
// Shared pieces of the messaging tests: a listener on a free loopback port with a captured
// log, a collector of send completions, and a raw frame client for hand-made input.

#include <asio.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/messaging/Frame.h"
#include "platform/messaging/Listener.h"
#include "platform/messaging/Sender.h"

namespace harlune::messaging::testing {

inline const std::string kProfile = "urn:test.example:harlune";
inline constexpr auto kGenerous = std::chrono::seconds(10);

// Log lines of a listener, waited for by content.
class LogCapture {
 public:
  LogSink Sink();
  // Waits until a line containing text has been logged; false when none came in time.
  bool WaitForLine(const std::string& text, std::chrono::milliseconds timeout = kGenerous);
  std::vector<std::string> Lines();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

// Collects completions from any thread.
class Completions {
 public:
  CompletionHandler Handler();
  // Waits until at least count completions arrived; false when they did not in time.
  bool WaitFor(std::size_t count, std::chrono::milliseconds timeout = kGenerous);
  std::vector<Completion> Taken();
  std::size_t Count();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Completion> completions_;
};

ListenerOptions TestListenerOptions(LogCapture& log);
SenderOptions TestSenderOptions();
std::string PortText(uint16_t port);

// A loopback port that nothing listens on (bound once, then released).
std::string ClosedPort();

// One command with a single "Parameter" key, for tests that only need the round trip.
CommandMessage Command(int32_t commandId);

// True when a real sender's command to the listener on port comes back answered.
bool IsAnswered(uint16_t port, int32_t commandId);

// The 4-byte length prefix announcing a body of bodyBytes.
std::vector<uint8_t> LengthPrefix(uint32_t bodyBytes);

// A blocking client that writes raw bytes to a listener and reads its frames.
class RawClient {
 public:
  explicit RawClient(uint16_t port);
  void WriteBytes(const std::vector<uint8_t>& bytes);
  // As WriteBytes, for a peer the listener may close while the bytes go out: false when it did.
  bool WriteBytesUnlessClosed(const std::vector<uint8_t>& bytes);
  // Closes the sending side only (as "nc -N" does); answers can still be read.
  void ShutdownSending();
  // Writes frame after frame without reading until the socket takes no byte for stall or
  // maxBytes have gone out; returns how many whole frames were written.
  std::size_t WriteUntilStalled(const std::vector<uint8_t>& frame, std::size_t maxBytes,
                                std::chrono::milliseconds stall);
  // The next frame, or nothing when the listener closed the connection (or time ran out).
  std::optional<Frame> ReadFrame(std::chrono::milliseconds timeout = kGenerous);
  // True when the listener closes the connection within the time-out.
  bool WaitForClose(std::chrono::milliseconds timeout = kGenerous);

 private:
  bool ReadExactly(uint8_t* data, std::size_t size, std::chrono::milliseconds timeout);
  asio::io_context io_;
  asio::ip::tcp::socket socket_;
};

Frame RequestFrame(uint64_t requestId, int32_t commandId, const std::string& profile = kProfile);

}  // namespace harlune::messaging::testing
