#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace harlune::testing {

// A small HTTP server on 127.0.0.1: the path names the status line it answers ("/404"),
// "/cut" answers 200 and closes before its body is whole, "/esc" answers a status text holding
// ESC and BEL, and "/silent" accepts the request and never answers while the server lives.
class TinyHttpServer {
 public:
  TinyHttpServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 64) != 0) {
      throw std::runtime_error("cannot listen");
    }
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TinyHttpServer() {
    stopping_ = true;
    thread_.join();
    ::close(listener_);
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int Requests() const { return requests_; }

 private:
  void Serve() {
    std::vector<int> held;
    while (!stopping_) {
      pollfd watch{listener_, POLLIN, 0};
      if (::poll(&watch, 1, 50) <= 0) continue;
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      ++requests_;
      const std::string request = ReadRequest(connection);
      const auto pathStart = request.find(' ') + 1;
      const std::string path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);
      if (path == "/silent") {
        held.push_back(connection);
        continue;
      }
      const std::string answer = AnswerFor(path);
      [[maybe_unused]] const auto written = ::write(connection, answer.data(), answer.size());
      ::close(connection);
    }
    for (const int connection : held) ::close(connection);
  }
  static std::string ReadRequest(int connection) {
    std::string request;
    char buffer[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t count = ::read(connection, buffer, sizeof buffer);
      if (count <= 0) break;
      request.append(buffer, static_cast<std::size_t>(count));
    }
    return request;
  }
  static std::string AnswerFor(const std::string& path) {
    if (path == "/cut") return "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nhello";
    if (path == "/esc") return "HTTP/1.1 404 Not\x1b[2J\x07" "Found\r\nContent-Length: 0\r\n\r\n";
    const std::string status = path == "/200"   ? "200 OK"
                               : path == "/204" ? "204 No Content"
                               : path == "/301" ? "301 Moved Permanently"
                               : path == "/500" ? "500 Internal Server Error"
                                                : "404 Not Found";
    const std::string body = path == "/204" ? "" : "hello";
    std::string answer = "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    if (path == "/301") answer += "Location: /200\r\n";
    return answer + "Connection: close\r\n\r\n" + body;
  }

  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

}  // namespace harlune::testing
