/*
 * Implements the shared test helpers. LogCapture and Completions each append under a mutex from
 * whatever thread calls the sink or handler, and wake waiters on a condition variable, so a test
 * thread can block until a line or a count arrives. RawClient drives one blocking loopback socket
 * on its own io_context, and runs that context only for the length of each read so a read can time
 * out and be cancelled. IsAnswered combines the pieces: a fresh Sender sends one command, and a
 * Completions waits for its single completion. RequestFrame and Command both set AgentId 7, so
 * tests can check that the request's own parameters come back.
 */
#include "MessagingTestSupport.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <span>
#include <system_error>

#include "protocol/Protocol.h"

namespace harlune::messaging::testing {

LogSink LogCapture::Sink() {
  // The sink captures this, so the LogCapture must outlive the listener that logs through it.
  // Notifying under the lock wakes every WaitForLine so it rescans.
  return [this](const std::string& line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
    changed_.notify_all();
  };
}

bool LogCapture::WaitForLine(const std::string& text, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // Every line is rescanned on each wakeup, so a line logged before the wait began also counts.
  // Returns false only when the timeout passes with no matching line.
  return changed_.wait_for(lock, timeout, [&] {
    for (const auto& line : lines_)
      if (line.find(text) != std::string::npos) return true;
    return false;
  });
}

std::vector<std::string> LogCapture::Lines() {
  std::lock_guard lock(mutex_);
  // Returns a copy taken under the lock, so callers can iterate while other threads keep logging.
  return lines_;
}

CompletionHandler Completions::Handler() {
  // As with the log sink, the handler captures this, so the collector must outlive every sender
  // that completes through it.
  return [this](Completion completion) {
    std::lock_guard lock(mutex_);
    completions_.push_back(std::move(completion));
    changed_.notify_all();
  };
}

bool Completions::WaitFor(std::size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // Uses at least rather than exactly, so completions beyond count still satisfy the wait.
  return changed_.wait_for(lock, timeout, [&] { return completions_.size() >= count; });
}

std::vector<Completion> Completions::Taken() {
  std::lock_guard lock(mutex_);
  return completions_;
}

std::size_t Completions::Count() {
  std::lock_guard lock(mutex_);
  return completions_.size();
}

// Only the profile and the log sink are set; every other field keeps its ListenerOptions default,
// and callers adjust fields on the returned copy before building the listener.
ListenerOptions TestListenerOptions(LogCapture& log) {
  ListenerOptions options;
  options.profileId = kProfile;
  options.log = log.Sink();
  return options;
}

SenderOptions TestSenderOptions() {
  SenderOptions options;
  options.profileId = kProfile;
  return options;
}

std::string PortText(uint16_t port) { return std::to_string(port); }

std::string ClosedPort() {
  // The acceptor binds port 0 so the system picks a free port. The port is read back, and the
  // acceptor releases it when it goes out of scope at return, so a later connection to it is
  // expected to be refused.
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return PortText(acceptor.local_endpoint().port());
}

CommandMessage Command(int32_t commandId) {
  CommandMessage message;
  message.commandId = commandId;
  message.document.SetInt(protocol::kParameterGroup, protocol::key::AgentId, 7);
  return message;
}

bool IsAnswered(uint16_t port, int32_t commandId) {
  Completions done;
  Sender sender(TestSenderOptions());
  sender.Send("127.0.0.1", PortText(port), Command(commandId), kGenerous, done.Handler());
  // Waits at most kGenerous for the single completion. Taken().at(0) is only reached after WaitFor
  // succeeded, so the vector is not empty.
  return done.WaitFor(1) && done.Taken().at(0).status == SendStatus::Answered;
}

std::vector<uint8_t> LengthPrefix(uint32_t bodyBytes) {
  // Little-endian, low byte first: 300 (0x12C) becomes 0x2C, 0x01, 0x00, 0x00.
  return {static_cast<uint8_t>(bodyBytes), static_cast<uint8_t>(bodyBytes >> 8),
          static_cast<uint8_t>(bodyBytes >> 16), static_cast<uint8_t>(bodyBytes >> 24)};
}

RawClient::RawClient(uint16_t port) : socket_(io_) {
  // Connects synchronously, and asio throws if the connection fails, so a RawClient that exists is
  // connected.
  socket_.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
}

void RawClient::WriteBytes(const std::vector<uint8_t>& bytes) { asio::write(socket_, asio::buffer(bytes)); }

bool RawClient::WriteBytesUnlessClosed(const std::vector<uint8_t>& bytes) {
  asio::error_code closed;
  asio::write(socket_, asio::buffer(bytes), closed);
  // Reset and broken pipe mean the listener closed the connection, which is reported as false; any
  // other write error still throws.
  if (closed && closed != asio::error::connection_reset && closed != asio::error::broken_pipe)
    throw std::system_error(closed, "write");
  return !closed;
}

void RawClient::ShutdownSending() { socket_.shutdown(asio::ip::tcp::socket::shutdown_send); }

std::size_t RawClient::WriteUntilStalled(const std::vector<uint8_t>& frame, std::size_t maxBytes,
                                         std::chrono::milliseconds stall) {
  // Raw non-blocking send lets a full socket buffer show up as EAGAIN instead of blocking.
  // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
  socket_.non_blocking(true);
  const int fd = socket_.native_handle();
  std::size_t frames = 0;
  std::size_t offset = 0;  // within the frame under way
  // Only whole frames count toward the limit. With a 1000-byte frame and maxBytes 2500, the loop
  // goes on after frames 1 and 2 and stops after the third, so up to one frame more than maxBytes
  // can go out.
  while (frames * frame.size() < maxBytes) {
    const ssize_t n = ::send(fd, frame.data() + offset, frame.size() - offset, MSG_NOSIGNAL);
    if (n > 0) {
      offset += static_cast<std::size_t>(n);
      if (offset == frame.size()) {
        ++frames;
        offset = 0;
      }
      continue;
    }
    // Any other error ends the loop. EAGAIN, EWOULDBLOCK and a zero return fall through to waiting
    // for the socket to become writable.
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
    pollfd writable{fd, POLLOUT, 0};
    // Stops when the socket stays unwritable for the whole stall, or poll fails. A partly sent
    // frame is then not counted.
    if (::poll(&writable, 1, static_cast<int>(stall.count())) <= 0) break;
  }
  // Restores blocking mode for the later WriteBytes calls.
  socket_.non_blocking(false);
  return frames;
}

bool RawClient::ReadExactly(uint8_t* data, std::size_t size, std::chrono::milliseconds timeout) {
  // would_block serves as the "not finished" marker. If it still holds after run_for, the read did
  // not complete within the timeout.
  asio::error_code result = asio::error::would_block;
  asio::async_read(socket_, asio::buffer(data, size),
                   [&result](const asio::error_code& ec, std::size_t) { result = ec; });
  // restart is needed because an earlier run leaves the context stopped, and a stopped context
  // would return at once.
  io_.restart();
  io_.run_for(timeout);
  if (result == asio::error::would_block) {
    // The pending read is cancelled, and the context runs until its handler has seen the
    // cancellation. After that, nothing still refers to result or to the caller's buffer when this
    // returns.
    socket_.cancel();
    io_.restart();
    io_.run();
    return false;
  }
  return !result;
}

std::optional<Frame> RawClient::ReadFrame(std::chrono::milliseconds timeout) {
  std::array<uint8_t, kFrameHeaderBytes> header{};
  if (!ReadExactly(header.data(), header.size(), timeout)) return std::nullopt;
  // The timeout applies to the header and the body separately, so one frame may take up to twice
  // the timeout. Both a close and a timeout give nullopt.
  std::vector<uint8_t> body(DecodeFrameLength(header));
  if (!ReadExactly(body.data(), body.size(), timeout)) return std::nullopt;
  return DecodeFrameBody(body);
}

bool RawClient::WaitForClose(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  uint8_t byte = 0;
  // Each pass reads one byte. Data that still arrives, such as a late answer, is discarded and the
  // loop reads on, so only an error from the read counts as the close.
  while (std::chrono::steady_clock::now() < deadline) {
    asio::error_code result = asio::error::would_block;
    asio::async_read(socket_, asio::buffer(&byte, 1),
                     [&result](const asio::error_code& ec, std::size_t) { result = ec; });
    io_.restart();
    // run_until uses the one overall deadline, so all passes together stay within the timeout.
    io_.run_until(deadline);
    if (result == asio::error::would_block) {
      socket_.cancel();
      io_.restart();
      io_.run();
      return false;
    }
    if (result) return true;  // end of stream or reset: closed
  }
  return false;
}

Frame RequestFrame(uint64_t requestId, int32_t commandId, const std::string& profile) {
  // The frame carries the given profile, which by default is kProfile, the profile
  // TestListenerOptions and TestSenderOptions use.
  Frame frame{FrameKind::Request, requestId, commandId, profile, {}};
  frame.document.SetInt(protocol::kParameterGroup, protocol::key::AgentId, 7);
  return frame;
}

}  // namespace harlune::messaging::testing
