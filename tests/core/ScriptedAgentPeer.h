#pragma once
// A peer in the agent's place on some loopback addresses, all on one port, that answers each
// command of the console as the test chooses: an answer frame with chosen "Result" keys, any
// other bytes (another kind of frame, a length no frame has, something that is no frame), or
// nothing at all. It speaks the real frame format over TCP on its own I/O thread.

#include <asio.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/messaging/Frame.h"

namespace harlune::testing {

class ScriptedAgentPeer {
 public:
  struct Reply {
    std::vector<uint8_t> Bytes;  // written as they are; none: the peer stays silent
    bool Close = false;          // the connection is closed after the bytes
  };
  // Called on the peer's thread with the address the request came to and the request.
  using Responder = std::function<Reply(const std::string& address, const messaging::Frame& request)>;

  ScriptedAgentPeer(const std::vector<std::string>& addresses, Responder responder);
  ~ScriptedAgentPeer();
  ScriptedAgentPeer(const ScriptedAgentPeer&) = delete;
  ScriptedAgentPeer& operator=(const ScriptedAgentPeer&) = delete;

  std::string Port() const { return std::to_string(port_); }

  // An answer frame to the request holding these "Result" keys, in the console's profile.
  static Reply Answer(const messaging::Frame& request, const messaging::Group& result);
  // A frame of the given kind and profile to the request, with these "Result" keys.
  static Reply Frame(messaging::FrameKind kind, const std::string& profile, const messaging::Frame& request,
                     const messaging::Group& result = {});

 private:
  class Connection;
  void Accept(asio::ip::tcp::acceptor& acceptor);

  asio::io_context io_;
  std::vector<std::unique_ptr<asio::ip::tcp::acceptor>> acceptors_;
  uint16_t port_ = 0;
  Responder responder_;
  std::thread thread_;
};

}  // namespace harlune::testing
