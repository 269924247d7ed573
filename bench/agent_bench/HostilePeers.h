#pragma once
// The agent under peers that want to take it down with little effort of their own: its
// resident memory and the heartbeat p99 of a console (a new connection each) while the load
// runs, beside the same figures with no load.

#include <cstddef>
#include <cstdint>

#include "bench/agent_bench/ServerProcess.h"

namespace harlune::bench {

struct HostileOptions {
  std::size_t halfFramePeers = 1000;     // each announces 1 MiB and sends one byte
  std::size_t neverReadingSeconds = 15;  // one peer sends heartbeats and reads nothing
  std::size_t idlePeers = 1020;          // held open, and opened again when closed
  std::size_t hangingChecks = 32;        // website checks of a server that never answers
  std::size_t largeRequestPeers = 8;     // each sends 64 process checks of a 1 MB name
  std::size_t junkConnections = 130000;  // with logging on, each sends a bad frame; at most 10 s
};

void MeasureHostilePeers(ServerProcess& agent, uint16_t port, const HostileOptions& options);

// An agent of its own "under systemd" (INVOCATION_ID set) whose systemctl is a stand-in that
// takes toolSeconds: command 104, heartbeats while the stop request runs, then SIGTERM and the
// time the process takes to end.
void MeasureStopDuringSlowTool(ServerLaunch launch, uint16_t port, int toolSeconds);

}  // namespace harlune::bench
