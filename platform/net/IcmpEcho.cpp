#include "platform/net/IcmpEcho.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/icmp6.h>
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

// What differs between an echo over IPv4 (ICMP) and over IPv6 (ICMPv6).
struct EchoFamily {
  int family;
  int protocol;
  uint8_t requestType;
  uint8_t replyType;
  int hopLimitLevel;
  int hopLimitOption;
  bool rawHasIpHeader;   // a raw ICMP socket hands over the IPv4 header too; an ICMPv6 one never does
  bool kernelChecksums;  // the kernel fills in the ICMPv6 checksum (it covers the addresses)
};

constexpr EchoFamily kIPv4{AF_INET, IPPROTO_ICMP, ICMP_ECHO, ICMP_ECHOREPLY, IPPROTO_IP, IP_TTL, true, false};
constexpr EchoFamily kIPv6{AF_INET6,     IPPROTO_ICMPV6,    ICMP6_ECHO_REQUEST, ICMP6_ECHO_REPLY,
                           IPPROTO_IPV6, IPV6_UNICAST_HOPS, false,              true};

class IcmpSocket {
 public:
  explicit IcmpSocket(const EchoFamily& echo) {
    // Datagram ICMP sockets need no privilege where ping_group_range allows them; raw ones need root.
    fd_ = ::socket(echo.family, SOCK_DGRAM | SOCK_CLOEXEC, echo.protocol);
    if (fd_ < 0) {
      const int datagramError = errno;
      fd_ = ::socket(echo.family, SOCK_RAW | SOCK_CLOEXEC, echo.protocol);
      if (fd_ < 0) {
        throw std::runtime_error(std::string("Unable to open an ") + (echo.family == AF_INET6 ? "ICMPv6" : "ICMP") +
                                 " socket: " + SystemErrorText(datagramError) + " / " + SystemErrorText(errno));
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

struct Target {
  const EchoFamily* echo = nullptr;
  sockaddr_storage address{};
  socklen_t length = 0;
};

// The host's first IPv4 address, else its first IPv6 one (a name that has only those, or an
// IPv6 address written out, with its zone where it names one).
std::optional<Target> ResolveTarget(const std::string& host) {
  if (host.empty()) return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_RAW;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
  const addrinfo* chosen = nullptr;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family == AF_INET) {
      chosen = entry;
      break;
    }
    if (entry->ai_family == AF_INET6 && chosen == nullptr) chosen = entry;
  }
  std::optional<Target> target;
  if (chosen != nullptr && chosen->ai_addrlen <= sizeof(sockaddr_storage)) {
    target.emplace();
    target->echo = chosen->ai_family == AF_INET ? &kIPv4 : &kIPv6;
    std::memcpy(&target->address, chosen->ai_addr, chosen->ai_addrlen);
    target->length = chosen->ai_addrlen;
  }
  ::freeaddrinfo(found);
  return target;
}

bool SameAddress(const sockaddr_storage& source, const Target& target) {
  if (source.ss_family != target.address.ss_family) return false;
  if (source.ss_family == AF_INET) {
    return reinterpret_cast<const sockaddr_in&>(source).sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in&>(target.address).sin_addr.s_addr;
  }
  return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(source).sin6_addr,
                     &reinterpret_cast<const sockaddr_in6&>(target.address).sin6_addr, sizeof(in6_addr)) == 0;
}

// On a raw ICMPv6 socket, which sees every ICMPv6 message of the host (neighbour discovery
// included), only echo replies are let through.
void PassOnlyEchoReplies(const IcmpSocket& socket) {
  icmp6_filter filter{};
  ICMP6_FILTER_SETBLOCKALL(&filter);
  ICMP6_FILTER_SETPASS(ICMP6_ECHO_REPLY, &filter);
  if (::setsockopt(socket.fd(), IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter) != 0) {
    throw std::runtime_error("Unable to filter ICMPv6 messages: " + SystemErrorText(errno));
  }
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

std::vector<uint8_t> BuildEchoRequest(const EchoFamily& echo, uint16_t identifier, uint16_t sequence,
                                      std::size_t dataSize) {
  std::vector<uint8_t> packet(kHeaderSize + dataSize);
  packet[0] = echo.requestType;
  packet[4] = static_cast<uint8_t>(identifier >> 8);
  packet[5] = static_cast<uint8_t>(identifier);
  packet[6] = static_cast<uint8_t>(sequence >> 8);
  packet[7] = static_cast<uint8_t>(sequence);
  for (std::size_t i = 0; i < dataSize; ++i) packet[kHeaderSize + i] = static_cast<uint8_t>('a' + (i + sequence) % 23);
  if (echo.kernelChecksums) return packet;
  const uint16_t checksum = InternetChecksum(packet.data(), packet.size());
  packet[2] = static_cast<uint8_t>(checksum >> 8);
  packet[3] = static_cast<uint8_t>(checksum);
  return packet;
}

// True when the received ICMP message is the reply to our request. A datagram socket gets its
// identifier from the kernel (which also delivers only that socket's replies); a raw socket sees every
// ICMP message of the host, so there the identifier and the source address matter as well.
bool IsOurReply(const EchoFamily& echo, const uint8_t* icmp, std::size_t length, const std::vector<uint8_t>& request,
                bool checkIdentifier) {
  if (length != request.size() || icmp[0] != echo.replyType || icmp[1] != 0) return false;
  if (checkIdentifier && std::memcmp(icmp + 4, request.data() + 4, 2) != 0) return false;
  return std::memcmp(icmp + 6, request.data() + 6, 2) == 0 &&
         std::memcmp(icmp + kHeaderSize, request.data() + kHeaderSize, request.size() - kHeaderSize) == 0;
}

}  // namespace

std::optional<std::chrono::milliseconds> IcmpEcho(const std::string& host, const IcmpEchoOptions& options) {
  const auto target = ResolveTarget(host);
  if (!target) return std::nullopt;
  const EchoFamily& echo = *target->echo;
  IcmpSocket socket(echo);
  const int hopLimit = options.timeToLive;
  if (::setsockopt(socket.fd(), echo.hopLimitLevel, echo.hopLimitOption, &hopLimit, sizeof hopLimit) != 0) {
    throw std::runtime_error("Unable to set the time-to-live: " + SystemErrorText(errno));
  }
  if (socket.raw() && echo.family == AF_INET6) PassOnlyEchoReplies(socket);
  const auto request =
      BuildEchoRequest(echo, static_cast<uint16_t>(::getpid()), NextSequence(), options.dataSize);

  const auto started = Clock::now();
  const auto deadline = started + options.timeout;
  if (::sendto(socket.fd(), request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&target->address),
               target->length) < 0) {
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
    sockaddr_storage source{};
    socklen_t sourceLength = sizeof source;
    const ssize_t received = ::recvfrom(socket.fd(), buffer.data(), buffer.size(), 0,
                                        reinterpret_cast<sockaddr*>(&source), &sourceLength);
    if (received <= 0) continue;
    if (!SameAddress(source, *target)) continue;
    std::size_t offset = 0;
    if (socket.raw() && echo.rawHasIpHeader) {
      offset = static_cast<std::size_t>(buffer[0] & 0x0F) * 4;
      if (offset >= static_cast<std::size_t>(received)) continue;
    }
    if (IsOurReply(echo, buffer.data() + offset, static_cast<std::size_t>(received) - offset, request, socket.raw())) {
      return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    }
  }
}

}  // namespace harlune::platform
