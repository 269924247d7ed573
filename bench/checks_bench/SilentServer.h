/*
 * A loopback TCP listener whose background thread accepts connections and holds them open without
 * reading or writing, counting each one. Stop, also called by the destructor, ends the thread,
 * which then closes the listener and every held connection.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

namespace harlune::bench {

// Accepts connections on 127.0.0.1 and never answers them, until it is stopped.
class SilentServer {
 public:
  SilentServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The address carries port 0, so the system picks a free port, which getsockname reads back.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 128) != 0) {
      throw std::runtime_error("silent server cannot listen");
    }
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      std::vector<int> held;
      while (!stopping_) {
        pollfd watch{listener_, POLLIN, 0};
        // The 20 ms poll timeout bounds how long Stop waits for the thread to see stopping_.
        if (::poll(&watch, 1, 20) <= 0) continue;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept is neither kept nor counted.
        if (connection >= 0) {
          held.push_back(connection);
          ++accepted_;
        }
      }
      ::close(listener_);
      for (const int connection : held) ::close(connection);
    });
  }
  ~SilentServer() { Stop(); }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  void Stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
  }
  uint16_t Port() const { return port_; }
  int Accepted() const { return accepted_; }

 private:
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  std::thread thread_;
};

}  // namespace harlune::bench
