#include "platform/net/IcmpEcho.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/system/SystemError.h"

namespace harlune::platform {

namespace {

using Clock = std::chrono::steady_clock;

class IcmpSocket {
 public:
  IcmpSocket() {
    // Datagram ICMP sockets need no privilege where ping_group_range allows them; raw ones need root.
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd_ < 0) {
      const int datagramError = errno;
      fd_ = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
      if (fd_ < 0) {
        throw std::runtime_error("Unable to open an ICMP socket: " + SystemErrorText(datagramError) + " / " +
                                 SystemErrorText(errno));
      }
      raw_ = true;
    }
  }
  IcmpSocket(const IcmpSocket&) = delete;
  IcmpSocket& operator=(const IcmpSocket&) = delete;
  ~IcmpSocket() { ::close(fd_); }
  int fd() const { return fd_; }
  bool raw() const { return raw_; }

 private:
  int fd_ = -1;
  bool raw_ = false;
};

std::optional<in_addr> ResolveIPv4(const std::string& host) {
  if (host.empty()) return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_RAW;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
  const in_addr address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  ::freeaddrinfo(found);
  return address;
}

uint16_t InternetChecksum(const uint8_t* data, std::size_t length) {
  uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < length; i += 2) sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
  if (length % 2 != 0) sum += static_cast<uint32_t>(data[length - 1] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

uint16_t NextSequence() {
  static std::atomic<uint16_t> sequence{0};
  return sequence.fetch_add(1, std::memory_order_relaxed);
}

constexpr std::size_t kHeaderSize = 8;

std::vector<uint8_t> BuildEchoRequest(uint16_t identifier, uint16_t sequence, std::size_t dataSize) {
  std::vector<uint8_t> packet(kHeaderSize + dataSize);
  packet[0] = ICMP_ECHO;
  packet[4] = static_cast<uint8_t>(identifier >> 8);
  packet[5] = static_cast<uint8_t>(identifier);
  packet[6] = static_cast<uint8_t>(sequence >> 8);
  packet[7] = static_cast<uint8_t>(sequence);
  for (std::size_t i = 0; i < dataSize; ++i) packet[kHeaderSize + i] = static_cast<uint8_t>('a' + (i + sequence) % 23);
  const uint16_t checksum = InternetChecksum(packet.data(), packet.size());
  packet[2] = static_cast<uint8_t>(checksum >> 8);
  packet[3] = static_cast<uint8_t>(checksum);
  return packet;
}

// True when the received ICMP message is the reply to our request. A datagram socket gets its
// identifier from the kernel (which also delivers only that socket's replies); a raw socket sees every
// ICMP message of the host, so there the identifier and the source address matter as well.
bool IsOurReply(const uint8_t* icmp, std::size_t length, const std::vector<uint8_t>& request, bool checkIdentifier) {
  if (length != request.size() || icmp[0] != ICMP_ECHOREPLY || icmp[1] != 0) return false;
  if (checkIdentifier && std::memcmp(icmp + 4, request.data() + 4, 2) != 0) return false;
  return std::memcmp(icmp + 6, request.data() + 6, 2) == 0 &&
         std::memcmp(icmp + kHeaderSize, request.data() + kHeaderSize, request.size() - kHeaderSize) == 0;
}

}  // namespace

std::optional<std::chrono::milliseconds> IcmpEcho(const std::string& host, const IcmpEchoOptions& options) {
  const auto target = ResolveIPv4(host);
  if (!target) return std::nullopt;
  IcmpSocket socket;
  const int ttl = options.timeToLive;
  if (::setsockopt(socket.fd(), IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0) {
    throw std::runtime_error("Unable to set the time-to-live: " + SystemErrorText(errno));
  }
  const auto request = BuildEchoRequest(static_cast<uint16_t>(::getpid()), NextSequence(), options.dataSize);
  sockaddr_in destination{};
  destination.sin_family = AF_INET;
  destination.sin_addr = *target;

  const auto started = Clock::now();
  const auto deadline = started + options.timeout;
  if (::sendto(socket.fd(), request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&destination),
               sizeof destination) < 0) {
    return std::nullopt;  // unreachable network and the like: no reply
  }
  std::array<uint8_t, 1500> buffer{};
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd watch{socket.fd(), POLLIN, 0};
    const int ready = ::poll(&watch, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) throw std::runtime_error("Unable to wait for an ICMP reply: " + SystemErrorText(errno));
    if (ready <= 0) continue;
    sockaddr_in source{};
    socklen_t sourceLength = sizeof source;
    const ssize_t received = ::recvfrom(socket.fd(), buffer.data(), buffer.size(), 0,
                                        reinterpret_cast<sockaddr*>(&source), &sourceLength);
    if (received <= 0) continue;
    if (source.sin_addr.s_addr != target->s_addr) continue;
    std::size_t offset = 0;
    if (socket.raw()) {
      offset = static_cast<std::size_t>(buffer[0] & 0x0F) * 4;  // a raw socket hands over the IP header too
      if (offset >= static_cast<std::size_t>(received)) continue;
    }
    if (IsOurReply(buffer.data() + offset, static_cast<std::size_t>(received) - offset, request, socket.raw())) {
      return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    }
  }
}

}  // namespace harlune::platform
