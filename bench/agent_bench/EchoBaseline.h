#pragma once
// The raw TCP baseline: a small echo server that sends every length-prefixed frame back
// unchanged, and clients that keep one frame in flight, over the same loopback path as the
// heartbeats.

#include <asio.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

namespace harlune::bench {

// Built like the listener: each thread runs an I/O context of its own, and connections are
// spread over them.
class EchoServer {
 public:
  explicit EchoServer(std::size_t threads);
  ~EchoServer();
  EchoServer(const EchoServer&) = delete;
  EchoServer& operator=(const EchoServer&) = delete;
  uint16_t Port() const { return port_; }

 private:
  void Accept();
  std::vector<std::unique_ptr<asio::io_context>> contexts_;
  std::size_t nextContext_ = 0;
  asio::ip::tcp::acceptor acceptor_;
  uint16_t port_ = 0;
  std::vector<std::thread> threads_;
};

// A client built like the messaging sender: an I/O thread of its own whose completions write
// the next frame. Runs batches like HeartbeatRunner.
class EchoRunner {
 public:
  EchoRunner(uint16_t port, std::size_t frameBytes);
  ~EchoRunner();
  void Start(std::size_t count, std::vector<std::chrono::nanoseconds>* roundTrips);
  void Wait();
  std::size_t Answered() const { return answered_; }
  std::size_t Failures() const { return failures_; }

 private:
  void RoundTrip();
  void Finish(const asio::error_code& ec);

  asio::io_context io_{1};
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  asio::ip::tcp::socket socket_;
  std::vector<uint8_t> frame_;
  std::vector<uint8_t> reply_;
  std::size_t remaining_ = 0;
  std::vector<std::chrono::nanoseconds>* roundTrips_ = nullptr;
  std::chrono::steady_clock::time_point sentAt_;
  std::size_t answered_ = 0;
  std::size_t failures_ = 0;
  std::unique_ptr<std::latch> done_;
  std::thread thread_;
};

// One client that blocks in write and read, for reference.
class BlockingEchoClient {
 public:
  BlockingEchoClient(uint16_t port, std::size_t frameBytes);
  void Run(std::size_t count, std::vector<std::chrono::nanoseconds>& roundTrips);
  std::size_t Failures() const { return failures_; }

 private:
  asio::io_context io_;
  asio::ip::tcp::socket socket_;
  std::vector<uint8_t> frame_;
  std::vector<uint8_t> reply_;
  std::size_t failures_ = 0;
};

}  // namespace harlune::bench
