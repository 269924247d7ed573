/*
 * Implements the echo baseline. EchoServer listens on an ephemeral loopback port and hands each
 * accepted socket to its I/O contexts in turn. Each EchoSession reads a 4-byte little-endian
 * length, then the body, then writes the whole frame back before reading again. EchoRunner drives
 * one connection from its own I/O thread, one frame at a time, and releases a latch when a batch
 * ends. BlockingEchoClient does the same with blocking calls on the caller's thread.
 */
#include "bench/agent_bench/EchoBaseline.h"

#include <array>

namespace harlune::bench {

namespace {

using Clock = std::chrono::steady_clock;
using asio::ip::tcp;

// Every pending handler holds a shared_ptr to the session, so it lives while an operation is
// pending; an error ends the chain and frees it.
class EchoSession : public std::enable_shared_from_this<EchoSession> {
 public:
  explicit EchoSession(tcp::socket socket) : socket_(std::move(socket)) {
    socket_.set_option(tcp::no_delay(true));
  }
  void ReadHeader() {
    asio::async_read(
        socket_, asio::buffer(header_), [self = shared_from_this()](asio::error_code ec, std::size_t) {
          if (ec) return;
          // The length is little-endian: header bytes 10 00 00 00 give 16 body bytes and a 20-byte
          // frame.
          const uint32_t bodyBytes = uint32_t{self->header_[0]} | uint32_t{self->header_[1]} << 8 |
                                     uint32_t{self->header_[2]} << 16 | uint32_t{self->header_[3]} << 24;
          self->frame_.resize(4 + bodyBytes);
          // The header goes into the frame so WriteBack returns the frame unchanged, length
          // included.
          std::copy(self->header_.begin(), self->header_.end(), self->frame_.begin());
          self->ReadBody();
        });
  }

 private:
  void ReadBody() {
    asio::async_read(socket_, asio::buffer(frame_.data() + 4, frame_.size() - 4),
                     [self = shared_from_this()](asio::error_code ec, std::size_t) {
                       if (!ec) self->WriteBack();
                     });
  }
  void WriteBack() {
    asio::async_write(socket_, asio::buffer(frame_),
                      [self = shared_from_this()](asio::error_code ec, std::size_t) {
                        if (!ec) self->ReadHeader();
                      });
  }

  tcp::socket socket_;
  std::array<uint8_t, 4> header_{};
  std::vector<uint8_t> frame_;
};

std::vector<uint8_t> EchoFrame(std::size_t frameBytes) {
  // The body is filler; the first four bytes carry the body length little-endian, so 64 frame
  // bytes give 3c 00 00 00. frameBytes must be at least 4.
  std::vector<uint8_t> frame(frameBytes, 0x5a);
  const uint32_t bodyBytes = static_cast<uint32_t>(frameBytes - 4);
  for (int i = 0; i < 4; ++i) frame[i] = static_cast<uint8_t>(bodyBytes >> (8 * i));
  return frame;
}

void Connect(tcp::socket& socket, uint16_t port) {
  socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  socket.set_option(tcp::no_delay(true));
}

// Always makes at least one context, since the acceptor is built on the first. The hint of 1
// matches the one thread that runs each.
std::vector<std::unique_ptr<asio::io_context>> MakeContexts(std::size_t count) {
  std::vector<std::unique_ptr<asio::io_context>> contexts;
  for (std::size_t i = 0; i < std::max<std::size_t>(count, 1); ++i)
    contexts.push_back(std::make_unique<asio::io_context>(1));
  return contexts;
}

}  // namespace

// The member order matters: contexts_ is declared before acceptor_, which needs the first context,
// and port_ after acceptor_, which it reads.
EchoServer::EchoServer(std::size_t threads)
    : contexts_(MakeContexts(threads)),
      acceptor_(*contexts_.front(), tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)),
      port_(acceptor_.local_endpoint().port()) {
  Accept();
  for (auto& context : contexts_)
    threads_.emplace_back([&context = *context] {
      // The guard keeps run from returning while a context has no work; every context but the
      // first starts empty.
      auto work = asio::make_work_guard(context);
      context.run();
    });
}

// stop makes each run return, and the threads are joined before the contexts they use are
// destroyed.
EchoServer::~EchoServer() {
  for (auto& context : contexts_) context->stop();
  for (auto& thread : threads_) thread.join();
}

void EchoServer::Accept() {
  // Round robin: with two contexts, connections go to 0, 1, 0 and so on.
  asio::io_context& context = *contexts_[nextContext_++ % contexts_.size()];
  acceptor_.async_accept(context, [this](asio::error_code ec, tcp::socket socket) {
    if (ec) return;
    std::make_shared<EchoSession>(std::move(socket))->ReadHeader();
    // The next accept is queued only after one completes, so an accept error ends accepting for
    // good.
    Accept();
  });
}

EchoRunner::EchoRunner(uint16_t port, std::size_t frameBytes)
    : work_(asio::make_work_guard(io_)), socket_(io_), frame_(EchoFrame(frameBytes)), reply_(frameBytes) {
  Connect(socket_, port);
  thread_ = std::thread([this] { io_.run(); });
}

EchoRunner::~EchoRunner() {
  // The close is posted so it runs on the I/O thread rather than beside a handler. With the guard
  // gone, run returns once the cancelled operations have completed.
  work_.reset();
  asio::post(io_, [this] {
    asio::error_code ignored;
    socket_.close(ignored);
  });
  thread_.join();
}

// A latch cannot be reset, so each batch gets a new one. The fields are set before the post hands
// the work to the I/O thread; call Start again only after Wait has returned.
void EchoRunner::Start(std::size_t count, std::vector<std::chrono::nanoseconds>* roundTrips) {
  done_ = std::make_unique<std::latch>(1);
  remaining_ = count;
  roundTrips_ = roundTrips;
  asio::post(io_, [this] { RoundTrip(); });
}

void EchoRunner::Wait() { done_->wait(); }

void EchoRunner::RoundTrip() {
  sentAt_ = Clock::now();
  asio::async_write(socket_, asio::buffer(frame_), [this](asio::error_code ec, std::size_t) {
    if (ec) return Finish(ec);
    asio::async_read(socket_, asio::buffer(reply_),
                     [this](asio::error_code readError, std::size_t) { Finish(readError); });
  });
}

// An error ends the batch and counts the round trips never sent as failures. With a count of 10
// and an error on the 4th: answered 3, and failures 1 plus the 6 remaining, so 7.
void EchoRunner::Finish(const asio::error_code& ec) {
  if (roundTrips_ != nullptr) roundTrips_->push_back(Clock::now() - sentAt_);
  if (ec)
    ++failures_;
  else
    ++answered_;
  if (--remaining_ > 0 && !ec) {
    RoundTrip();
    return;
  }
  failures_ += remaining_;
  done_->count_down();
}

BlockingEchoClient::BlockingEchoClient(uint16_t port, std::size_t frameBytes)
    : socket_(io_), frame_(EchoFrame(frameBytes)), reply_(frameBytes) {
  Connect(socket_, port);
}

void BlockingEchoClient::Run(std::size_t count, std::vector<std::chrono::nanoseconds>& roundTrips) {
  for (std::size_t i = 0; i < count; ++i) {
    const auto start = Clock::now();
    asio::error_code ec;
    asio::write(socket_, asio::buffer(frame_), ec);
    // The read is skipped after a failed write, but a time is recorded for every attempt either
    // way.
    if (!ec) asio::read(socket_, asio::buffer(reply_), ec);
    if (ec) ++failures_;
    roundTrips.push_back(Clock::now() - start);
  }
}

}  // namespace harlune::bench
