// agent_bench_floor PORT THREADS: the floor the agent is measured against. A minimal TCP
// server on 127.0.0.1:PORT over plain epoll, no library: THREADS threads, each with its own
// listening socket on the shared port, read length-prefixed frames (4-byte little-endian body
// length, then the body) and write each whole frame back unchanged. A connection ends when
// its peer closes. Runs until it is killed.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kMaxFrame = 1024 * 1024;

struct Connection {
  int fd = -1;
  std::vector<uint8_t> in;
};

int Listen(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // inherited by accepted sockets
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, SOMAXCONN) != 0) {
    std::perror("agent_bench_floor: listen");
    std::exit(1);
  }
  return fd;
}

// Writes back every whole frame in the buffer; false when the connection is to be closed.
bool EchoFrames(Connection& c) {
  std::size_t used = 0;
  while (c.in.size() - used >= 4) {
    const uint8_t* p = c.in.data() + used;
    const uint32_t body = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    if (body > kMaxFrame) return false;
    if (c.in.size() - used - 4 < body) break;
    // Answers are small: the socket buffer takes them whole.
    if (write(c.fd, p, 4 + body) != static_cast<ssize_t>(4 + body)) return false;
    used += 4 + body;
  }
  c.in.erase(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(used));
  return true;
}

void Serve(uint16_t port) {
  const int listener = Listen(port);
  const int epoll = epoll_create1(EPOLL_CLOEXEC);
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.ptr = nullptr;  // the listener
  epoll_ctl(epoll, EPOLL_CTL_ADD, listener, &event);
  epoll_event ready[64];
  uint8_t chunk[16 * 1024];
  for (;;) {
    const int n = epoll_wait(epoll, ready, 64, -1);
    for (int i = 0; i < n; ++i) {
      auto* c = static_cast<Connection*>(ready[i].data.ptr);
      if (c == nullptr) {
        const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) continue;
        auto* added = new Connection{fd, {}};
        epoll_event in{};
        in.events = EPOLLIN;
        in.data.ptr = added;
        epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &in);
        continue;
      }
      const ssize_t got = read(c->fd, chunk, sizeof chunk);
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (got > 0) c->in.insert(c->in.end(), chunk, chunk + got);
      if (got <= 0 || !EchoFrames(*c)) {
        close(c->fd);  // also leaves the epoll set
        delete c;
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: agent_bench_floor PORT THREADS\n");
    return 2;
  }
  const auto port = static_cast<uint16_t>(std::atoi(argv[1]));
  const int threads = std::max(1, std::atoi(argv[2]));
  std::vector<std::thread> serving;
  for (int i = 0; i < threads; ++i) serving.emplace_back(Serve, port);
  for (auto& t : serving) t.join();
}
