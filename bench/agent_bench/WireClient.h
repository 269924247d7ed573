#pragma once
// The one client every server under measurement meets: plain blocking sockets, no library,
// so that the agent and the floor see the same bytes in the same rhythm. A frame is the
// heartbeat command as the console sends it; the answer is read whole by its length prefix.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace harlune::bench {

inline constexpr auto kAnswerLimit = std::chrono::seconds(10);

// A heartbeat job command (id 13 with all fourteen job keys) as it goes on the wire.
const std::vector<uint8_t>& HeartbeatFrame();
// The same for command 101 (version), 102 (logging on), and for a website check of the given
// address.
std::vector<uint8_t> VersionFrame();
std::vector<uint8_t> EnableLoggingFrame();
std::vector<uint8_t> WebsiteFrame(const std::string& address);
// A process check (16) for a program of the given name, and the shut-down command (104).
std::vector<uint8_t> ProcessFrame(const std::string& name);
std::vector<uint8_t> ShutdownFrame();

// A connected socket to 127.0.0.1:port; closed with the object. A read waits at most
// kAnswerLimit, so that a server that never answers cannot hold the benchmark. It connects
// from 127.0.0.<sourceHost>: senders that each take a source address of their own each have
// the whole range of local ports, so that closed connections waiting out their time never
// make the kernel search long for a free port.
class WireConnection {
 public:
  explicit WireConnection(uint16_t port, uint8_t sourceHost = 1);
  ~WireConnection();
  WireConnection(const WireConnection&) = delete;
  WireConnection& operator=(const WireConnection&) = delete;

  int Descriptor() const { return fd_; }
  void Send(const std::vector<uint8_t>& frame);
  // Reads one whole frame; false when the server closed the connection or failed.
  bool ReadAnswer();
  bool Exchange(const std::vector<uint8_t>& frame) {
    Send(frame);
    return ReadAnswer();
  }

 private:
  bool ReadExactly(uint8_t* data, std::size_t size);
  int fd_ = -1;
  std::vector<uint8_t> answer_;
};

// One command on a connection of its own, as the console sends after an idle spell.
bool ExchangeOnNewConnection(uint16_t port, const std::vector<uint8_t>& frame, uint8_t sourceHost = 1);

// Sends heartbeats on new connections until one is answered; false when none was in the limit.
bool WaitForHeartbeat(uint16_t port, std::chrono::seconds limit);

}  // namespace harlune::bench
