#pragma once
// The LAN of the benchmark, made of namespaces: the bench in a network and mount namespace of its
// own (its own loopback, its own /etc/resolv.conf naming name servers that never answer, its own
// /etc/hosts), and the real agent program either beside it on loopback or in a network namespace
// of its own joined by a veth pair whose traffic can be dropped silently, or in part.

#include <sys/types.h>

#include <string>
#include <vector>

namespace harlune::bench {

// Moves this process into new network and mount namespaces with loopback up, and makes every
// name lookup go to a local UDP socket that never answers (lookupSeconds per lookup). Call it
// first in main, before any thread starts. Throws when not root.
void EnterPrivateLan(int lookupSeconds);

// While it lasts, name lookups go to this many name servers that never answer, each asked
// attempts times and given timeoutSeconds each time; and /etc/hosts holds localhost and the
// given lines ("address name" each).
class TNameService {
 public:
  TNameService(int servers, int timeoutSeconds, int attempts, const std::string& hostsLines);
  ~TNameService();
  TNameService(const TNameService&) = delete;
  TNameService& operator=(const TNameService&) = delete;

 private:
  std::vector<int> Servers;
};

// The real agent program (HarluneAgent --run), stopped with SIGTERM when this object goes.
class TAgentProgram {
 public:
  // ownNetwork: in a network namespace of its own at kAgentAddress, joined to the bench's
  // kConsoleAddress by a veth pair; otherwise on the bench's loopback. Waits until it listens.
  TAgentProgram(const std::string& program, const std::vector<int>& cpus, bool ownNetwork);
  ~TAgentProgram();
  TAgentProgram(const TAgentProgram&) = delete;
  TAgentProgram& operator=(const TAgentProgram&) = delete;

  // Drops every packet between the bench and the agent, without a word to either side: each
  // side's neighbour entry for the other points at an address nobody has. Restore undoes it.
  void DropTraffic();
  void RestoreTraffic();
  // Drops each packet to and from the agent with this chance (nftables "numgen random" in the
  // agent's namespace), until KeepTraffic.
  void LoseTraffic(int percent);
  void KeepTraffic();
  // Packets from the bench to this address on the agent's link go nowhere, without a word.
  static void SilenceAddress(const std::string& address);
  // Bytes the bench's connections to the agent hold unsent or unacknowledged (ss's Send-Q).
  long UnsentBytes() const;

  static constexpr const char* kAgentAddress = "10.77.0.2";
  static constexpr const char* kConsoleAddress = "10.77.0.1";
  static constexpr const char* kNobodysAddress = "10.77.0.3";

 private:
  std::string InAgentNetwork(const std::string& command) const;
  pid_t Pid = -1;
  std::string StateFolder;
};

// Runs a shell command line; throws with the line when it fails.
void Shell(const std::string& command);

}  // namespace harlune::bench
