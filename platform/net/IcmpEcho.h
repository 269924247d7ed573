#pragma once
// One ICMP echo request to an IPv4 host, waiting for its own reply.

#include <chrono>
#include <optional>
#include <string>

namespace harlune::platform {

struct IcmpEchoOptions {
  std::chrono::milliseconds timeout{5000};
  int timeToLive = 128;
  std::size_t dataSize = 32;
};

// Sends one echo request to host (a name or a dotted address, resolved for IPv4) and returns the
// round trip in milliseconds, or nothing when no reply came in time or the host cannot be resolved.
// Uses an unprivileged datagram ICMP socket, or a raw socket where those are not allowed.
// Each call matches only the replies to its own request, so calls may run at the same time.
// Raises std::runtime_error when no ICMP socket can be opened at all.
std::optional<std::chrono::milliseconds> IcmpEcho(const std::string& host, const IcmpEchoOptions& options = {});

}  // namespace harlune::platform
