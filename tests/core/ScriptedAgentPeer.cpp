/*
 * Listens on each given address with one shared port, reads length-prefixed request frames on
 * every accepted connection and writes back whatever the responder returns. The constructor binds
 * all acceptors, starts accepting on each and then runs the I/O context on its own thread until
 * the destructor stops and joins it. Each connection is kept alive only by the shared pointers its
 * pending handlers hold, cycling header, body, responder, write and the next header until an
 * error, a bad frame, an oversized length or a Close reply breaks the chain. Answer and Frame
 * build replies that echo the request's document, id and command with a Result group added.
 */
#include "tests/core/ScriptedAgentPeer.h"

#include <array>
#include <stdexcept>

#include "protocol/Protocol.h"

namespace harlune::testing {

namespace {
// A header announcing more than 1 MiB ends the connection before any body is read.
constexpr uint32_t kLargestRequest = 1024 * 1024;
constexpr int kPortTries = 20;
}  // namespace

// One accepted connection: request after request, each answered as the responder says.
class ScriptedAgentPeer::Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(asio::ip::tcp::socket socket, const Responder& responder)
      : socket_(std::move(socket)), responder_(responder) {
    // The error_code overload keeps a failed lookup from throwing; the address found is the one
    // handed to the responder.
    asio::error_code ec;
    address_ = socket_.local_endpoint(ec).address().to_string();
  }

  void ReadHeader() {
    asio::async_read(socket_, asio::buffer(header_), [self = shared_from_this()](const asio::error_code& ec, std::size_t) {
      // Returning without starting another read drops this handler's reference; once none remains
      // the connection is destroyed and its socket with it.
      if (ec) return;
      const uint32_t length = messaging::DecodeFrameLength(self->header_);
      if (length > kLargestRequest) return;
      self->body_.resize(length);
      self->ReadBody();
    });
  }

 private:
  void ReadBody() {
    asio::async_read(socket_, asio::buffer(body_), [self = shared_from_this()](const asio::error_code& ec, std::size_t) {
      if (ec) return;
      messaging::Frame request;
      try {
        // A body that does not decode as a frame ends the connection with no reply.
        request = messaging::DecodeFrameBody(self->body_);
      } catch (const messaging::FrameError&) {
        return;
      }
      self->Write(self->responder_(self->address_, request));
    });
  }

  void Write(Reply reply) {
    // With no bytes to write the peer stays silent, yet keeps reading further requests unless
    // Close is set.
    if (reply.Bytes.empty()) {
      if (!reply.Close) ReadHeader();
      return;
    }
    // The bytes are held in a shared pointer captured by the handler, so the buffer outlives the
    // function until the write completes.
    auto bytes = std::make_shared<std::vector<uint8_t>>(std::move(reply.Bytes));
    asio::async_write(socket_, asio::buffer(*bytes),
                      [self = shared_from_this(), bytes, close = reply.Close](const asio::error_code& ec, std::size_t) {
                        if (ec || close) return;  // the last owner closes the socket
                        self->ReadHeader();
                      });
  }

  asio::ip::tcp::socket socket_;
  // The reference points at the peer's own Responder, so every connection calls the same function.
  const Responder& responder_;
  std::string address_;
  std::array<uint8_t, messaging::kFrameHeaderBytes> header_{};
  std::vector<uint8_t> body_;
};

ScriptedAgentPeer::ScriptedAgentPeer(const std::vector<std::string>& addresses, Responder responder)
    : responder_(std::move(responder)) {
  // The first address picks a free port; the others take the same one, which may be taken there.
  for (int attempt = 0; attempt < kPortTries && acceptors_.size() < addresses.size(); ++attempt) {
    acceptors_.clear();
    port_ = 0;
    try {
      for (const std::string& address : addresses) {
        auto acceptor = std::make_unique<asio::ip::tcp::acceptor>(
            io_, asio::ip::tcp::endpoint(asio::ip::make_address(address), port_));
        // After the first acceptor port_ is no longer 0, so reading it back from the later
        // acceptors leaves it unchanged.
        port_ = acceptor->local_endpoint().port();
        acceptors_.push_back(std::move(acceptor));
      }
    } catch (const asio::system_error&) {
    }
  }
  if (acceptors_.size() < addresses.size()) throw std::runtime_error("no port free on every address of the peer");
  // Accepts are queued before the thread starts, so the first run of io_ already has work and does
  // not return at once.
  for (auto& acceptor : acceptors_) Accept(*acceptor);
  thread_ = std::thread([this] { io_.run(); });
}

ScriptedAgentPeer::~ScriptedAgentPeer() {
  // Stopping makes io_.run return on the peer's thread, and join then waits for that thread to end
  // before the members are destroyed.
  io_.stop();
  thread_.join();
}

void ScriptedAgentPeer::Accept(asio::ip::tcp::acceptor& acceptor) {
  // Each accepted socket gets its own Connection, and the acceptor then re-arms itself; an accept
  // error ends accepting on that address.
  acceptor.async_accept([this, &acceptor](const asio::error_code& ec, asio::ip::tcp::socket socket) {
    if (ec) return;
    std::make_shared<Connection>(std::move(socket), responder_)->ReadHeader();
    Accept(acceptor);
  });
}

ScriptedAgentPeer::Reply ScriptedAgentPeer::Answer(const messaging::Frame& request, const messaging::Group& result) {
  return Frame(messaging::FrameKind::Answer, protocol::ProfileIdentifier(), request, result);
}

ScriptedAgentPeer::Reply ScriptedAgentPeer::Frame(messaging::FrameKind kind, const std::string& profile,
                                                  const messaging::Frame& request, const messaging::Group& result) {
  // The reply starts from a copy of the request's document, so the request's parameters are sent
  // back with the Result group added, and the request id and command id are echoed as well.
  messaging::Document document = request.document;
  document.SetGroup(protocol::kResultGroup, result);
  return {messaging::EncodeFrame(kind, request.requestId, request.commandId, profile, document)};
}

}  // namespace harlune::testing
