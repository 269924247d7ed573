/*
 * Builds request frames for the agent's commands and exchanges them over blocking loopback
 * sockets. The frame builders encode a Document of parameters with EncodeFrame; WireConnection
 * connects from a chosen 127.0.0.x address, writes a frame whole and reads the answer by its
 * header's length into answer_. ExchangeOnNewConnection does one such exchange on a fresh socket,
 * and WaitForHeartbeat repeats it until the server answers or time runs out.
 */
#include "bench/agent_bench/WireClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/messaging/Frame.h"
#include "protocol/Protocol.h"

namespace harlune::bench {

namespace {

namespace proto = harlune::protocol;

messaging::Document JobDocument(int32_t jobType) {
  messaging::Document document;
  // Every job key first gets an empty string; five are then set as integers 0, and JobType finally
  // gets the given type.
  for (std::string_view key : proto::kJobParameterKeys) document.SetString(proto::kParameterGroup, key, "");
  for (std::string_view key : {proto::key::JobType, proto::key::AgentId, proto::key::Attempts,
                               proto::key::DiskDrive, proto::key::JobId})
    document.SetInt(proto::kParameterGroup, key, 0);
  document.SetInt(proto::kParameterGroup, proto::key::JobType, jobType);
  return document;
}

std::vector<uint8_t> RequestFrame(int32_t commandId, const messaging::Document& document) {
  return messaging::EncodeFrame(messaging::FrameKind::Request, 1, commandId, proto::ProfileIdentifier(),
                                document);
}

std::vector<uint8_t> ActionFrame(int32_t commandId) {
  messaging::Document document;
  document.SetInt(proto::kParameterGroup, proto::key::AgentId, 1);
  return RequestFrame(commandId, document);
}

}  // namespace

const std::vector<uint8_t>& HeartbeatFrame() {
  // Built once on the first call; function-local statics initialise thread-safely, so concurrent
  // senders share the same bytes.
  static const std::vector<uint8_t> frame =
      RequestFrame(proto::cmd::AgentHeartBeat, JobDocument(proto::jobtype::AgentHeartBeat));
  return frame;
}

std::vector<uint8_t> VersionFrame() { return ActionFrame(proto::cmd::GetAgentVersion); }

std::vector<uint8_t> EnableLoggingFrame() { return ActionFrame(proto::cmd::EnableLogging); }

std::vector<uint8_t> WebsiteFrame(const std::string& address) {
  messaging::Document document = JobDocument(proto::jobtype::Website);
  document.SetString(proto::kParameterGroup, proto::key::Website, address);
  return RequestFrame(proto::cmd::TestWebsite, document);
}

std::vector<uint8_t> ProcessFrame(const std::string& name) {
  messaging::Document document = JobDocument(proto::jobtype::ProcessRunning);
  document.SetString(proto::kParameterGroup, proto::key::ProcessToCheck, name);
  return RequestFrame(proto::cmd::CheckProcessIsRunning, document);
}

std::vector<uint8_t> ShutdownFrame() { return ActionFrame(proto::cmd::ShutdownAgent); }

WireConnection::WireConnection(uint16_t port, uint8_t sourceHost) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in source{};
  source.sin_family = AF_INET;
  source.sin_addr.s_addr = htonl(INADDR_LOOPBACK - 1 + sourceHost);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int on = 1;
  // SO_RCVTIMEO makes recv fail after kAnswerLimit seconds, which ReadExactly reports as false.
  timeval limit{kAnswerLimit.count(), 0};
  // IP_BIND_ADDRESS_NO_PORT lets bind fix only the address and leaves the port choice to connect,
  // per source and destination pair. Any failing step closes the socket and throws with the errno
  // text.
  if (fd_ < 0 || setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0 ||
      setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0 ||
      setsockopt(fd_, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on) != 0 ||
      bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
      connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const std::string why = std::strerror(errno);
    if (fd_ >= 0) close(fd_);
    throw std::runtime_error("Unable to connect to port " + std::to_string(port) + ": " + why);
  }
}

WireConnection::~WireConnection() { close(fd_); }

void WireConnection::Send(const std::vector<uint8_t>& frame) {
  std::size_t sent = 0;
  while (sent < frame.size()) {
    const ssize_t n = send(fd_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      // A failed or zero-byte send leaves the frame partly written.
      return;  // the answer's read reports the failure
    }
    sent += static_cast<std::size_t>(n);
  }
}

bool WireConnection::ReadExactly(uint8_t* data, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = recv(fd_, data + got, size - got, 0);
    if (n <= 0) {
      // EINTR retries; zero means the peer closed, and a timeout or any other error also ends the
      // read with false.
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool WireConnection::ReadAnswer() {
  uint8_t header[messaging::kFrameHeaderBytes];
  if (!ReadExactly(header, sizeof header)) return false;
  // answer_ is resized per frame and reused across answers; a zero length reads nothing and
  // succeeds.
  answer_.resize(messaging::DecodeFrameLength(header));
  return ReadExactly(answer_.data(), answer_.size());
}

bool ExchangeOnNewConnection(uint16_t port, const std::vector<uint8_t>& frame, uint8_t sourceHost) {
  // Throws when the connect fails; the socket closes when the function returns.
  WireConnection connection(port, sourceHost);
  return connection.Exchange(frame);
}

bool WaitForHeartbeat(uint16_t port, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The deadline is checked only between attempts, and one attempt can wait up to kAnswerLimit, so
  // the call can run past the limit.
  while (std::chrono::steady_clock::now() < deadline) {
    try {
      if (ExchangeOnNewConnection(port, HeartbeatFrame())) return true;
    } catch (const std::runtime_error&) {
      // not listening yet
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace harlune::bench
