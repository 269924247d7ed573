#pragma once
// One ICMP echo request to an IPv4 host, or an ICMPv6 one to an IPv6 host, waiting for its own reply.

#include <chrono>
#include <optional>
#include <string>

namespace harlune::platform {

struct IcmpEchoOptions {
  std::chrono::milliseconds timeout{5000};
  int timeToLive = 128;
  std::size_t dataSize = 32;
};

// Sends one echo request to host (a name, a dotted IPv4 address or an IPv6 address) and returns the
// round trip in milliseconds, or nothing when no reply came in time or the host cannot be resolved.
// A name with an IPv4 address is pinged there; one with only IPv6 addresses gets an ICMPv6 echo,
// with the same time-out, data size and time-to-live (as the hop limit).
// Uses an unprivileged datagram ICMP socket, or a raw socket where those are not allowed.
// Each call matches only the replies to its own request, so calls may run at the same time.
// Raises std::runtime_error when no ICMP socket of the host's family can be opened at all.
std::optional<std::chrono::milliseconds> IcmpEcho(const std::string& host, const IcmpEchoOptions& options = {});

}  // namespace harlune::platform
