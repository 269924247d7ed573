/*
 * Builds the bench's LAN out of Linux namespaces and drives its faults through the shell with ip,
 * nft, nsenter and ss. EnterPrivateLan moves the process into its own network and mount
 * namespaces. It binds a UDP socket that is never read and bind-mounts a resolv.conf naming it.
 * TNameService swaps resolv.conf and hosts while it lasts and, when it goes, remounts the default
 * text kept in DefaultResolverText. TAgentProgram forks the agent and, with ownNetwork, wires a
 * veth link into its namespace through a two-pipe handshake before it execs. Its fault methods
 * then edit neighbour entries or an nftables table on either side of that link.
 */
#include "bench/lan_faults_bench/LanSetup.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "protocol/Protocol.h"

namespace harlune::bench {

namespace {

constexpr const char* kSilentNameServer = "127.0.0.53";
// The 02 first byte marks a locally administered address; no interface on the veth link has it, so
// frames sent to it reach no one and nothing answers.
constexpr const char* kNowhereMac = "02:00:00:00:00:01";

// Returns all the command printed on stdout, or an empty string when popen fails; the command's
// exit status is not checked.
std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
    ::pclose(pipe);
  }
  return text;
}

// Tries a TCP connect and closes at once; it is true only when the connection was accepted, which
// the agent's start-up loop takes as listening.
bool Listens(const char* address, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, address, &to.sin_addr);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  ::close(fd);
  return connected;
}

}  // namespace

// std::system is non-zero both when the shell cannot run and when the command line exits non-zero,
// so either case throws.
void Shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

namespace {

// A name server: a bound UDP socket nobody reads, so queries are neither answered nor refused.
int SilentNameServer(const std::string& address) {
  const int server = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  // Port 53 is privileged, which EnterPrivateLan's root check covers. The socket is never read, so
  // each query just sits in its receive buffer and the resolver waits out its whole timeout.
  at.sin_port = htons(53);
  ::inet_pton(AF_INET, address.c_str(), &at.sin_addr);
  if (::bind(server, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
    throw std::runtime_error("bind the silent name server " + address + ": " + std::strerror(errno));
  return server;
}

// The bench's own resolv.conf, put back when a TNameService goes.
std::string DefaultResolverText;

// Puts a file of this text over path, in the bench's own mount namespace. A file the mount keeps
// after its name is gone cannot be mounted over: it is unmounted first.
void MountText(const char* path, const std::string& text) {
  // mkstemp turns the XXXXXX into a unique name and creates the file, so no two mounts share one.
  char pattern[] = "/tmp/lan-faults-etc-XXXXXX";
  const int file = ::mkstemp(pattern);
  if (file < 0) throw std::runtime_error("mkstemp failed");
  if (::write(file, text.data(), text.size()) != static_cast<ssize_t>(text.size())) throw std::runtime_error("write");
  ::close(file);
  // With the private propagation set in EnterPrivateLan, this bind mount stays in the bench's
  // mount namespace and leaves the host's file alone.
  if (::mount(pattern, path, nullptr, MS_BIND, nullptr) != 0)
    throw std::runtime_error(std::string("bind-mount ") + path + ": " + std::strerror(errno));
  ::unlink(pattern);  // the mount keeps it
}

}  // namespace

void EnterPrivateLan(int lookupSeconds) {
  // Namespaces, veth pairs, bind mounts and the bind to port 53 all need root, so root is checked
  // before anything changes.
  if (::geteuid() != 0) throw std::runtime_error("needs root (namespaces, veth pairs, the agent's ping socket)");
  if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0)
    throw std::runtime_error(std::string("unshare: ") + std::strerror(errno));
  // Makes every mount private, recursively, so the bind mounts that follow do not spread back to
  // the mount namespace the process came from.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    throw std::runtime_error(std::string("mount --make-rprivate /: ") + std::strerror(errno));
  // lo starts down in a new network namespace, and the name server's bind to a 127 address needs
  // it up, so this comes first.
  Shell("ip link set lo up");
  SilentNameServer(kSilentNameServer);  // open for the bench's lifetime
  DefaultResolverText = std::string("nameserver ") + kSilentNameServer + "\noptions timeout:" +
                        std::to_string(lookupSeconds) + " attempts:1\n";
  MountText("/etc/resolv.conf", DefaultResolverText);
}

TNameService::TNameService(int servers, int timeoutSeconds, int attempts, const std::string& hostsLines) {
  std::string conf;
  for (int i = 0; i < servers; ++i) {
    const std::string address = "127.0.1." + std::to_string(53 + i);
    Servers.push_back(SilentNameServer(address));
    conf += "nameserver " + address + "\n";
  }
  conf += "options timeout:" + std::to_string(timeoutSeconds) + " attempts:" + std::to_string(attempts) + "\n";
  ::umount("/etc/resolv.conf");
  MountText("/etc/resolv.conf", conf);
  // The localhost lines come first, so hostsLines only add names; each given line needs its own
  // newline.
  MountText("/etc/hosts", "127.0.0.1 localhost\n::1 localhost\n" + hostsLines);
}

// Unmounts in the reverse order of mounting, closes the silent servers, then puts the default
// resolv.conf back.
TNameService::~TNameService() {
  ::umount("/etc/hosts");
  ::umount("/etc/resolv.conf");
  for (int server : Servers) ::close(server);
  // A throwing destructor would end the program, so a failed remount is only printed.
  try {
    MountText("/etc/resolv.conf", DefaultResolverText);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
}

TAgentProgram::TAgentProgram(const std::string& program, const std::vector<int>& cpus, bool ownNetwork) {
  char pattern[] = "/tmp/lan-faults-agent-XXXXXX";
  // The state folder is unique to this agent; the agent gets it as STATE_DIRECTORY, and the
  // destructor removes it with rm -rf.
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  StateFolder = pattern;
  const std::string stateVariable = "STATE_DIRECTORY=" + StateFolder;
  std::vector<char*> environment;
  // Copies the bench's environment except any STATE_DIRECTORY and NOTIFY_SOCKET, whose prefixes
  // are 16 and 14 characters long.
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "STATE_DIRECTORY=", 16) != 0 && std::strncmp(*e, "NOTIFY_SOCKET=", 14) != 0)
      environment.push_back(*e);
  environment.push_back(const_cast<char*>(stateVariable.c_str()));
  environment.push_back(nullptr);
  const char* argv[] = {program.c_str(), "--run", nullptr};
  // ready tells the parent that the child exists and has its own network namespace; go holds the
  // child until the parent has wired the veth link.
  int ready[2], go[2];
  if (::pipe(ready) != 0 || ::pipe(go) != 0) throw std::runtime_error("pipe failed");
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu : cpus) CPU_SET(cpu, &set);
  Pid = ::fork();
  if (Pid < 0) throw std::runtime_error("fork failed");
  if (Pid == 0) {
    char byte = 0;
    // Exit code 126 marks a failed unshare or handshake; 127 below marks a failed execve.
    if (ownNetwork && ::unshare(CLONE_NEWNET) != 0) ::_exit(126);
    if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) ::_exit(126);
    // Set after the handshake and before exec, so the affinity carries into the agent; an empty
    // cpus list leaves it inherited.
    if (!cpus.empty()) ::sched_setaffinity(0, sizeof set, &set);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::execve(program.c_str(), const_cast<char* const*>(argv), environment.data());
    ::_exit(127);
  }
  char byte = 0;
  if (::read(ready[0], &byte, 1) != 1) throw std::runtime_error("the agent's process did not start");
  if (ownNetwork) {
    const std::string pid = std::to_string(Pid);
    // The peer end hla0 is created straight in the child's namespace, found by its pid; this works
    // only after the child's unshare, which the ready byte guarantees.
    Shell("ip link add hlc0 type veth peer name hla0 netns " + pid);
    Shell(std::string("ip addr add ") + kConsoleAddress + "/24 dev hlc0 && ip link set hlc0 up");
    // Both addresses share one /24, so each side reaches the other directly over the veth link.
    Shell(InAgentNetwork(std::string("ip link set lo up && ip addr add ") + kAgentAddress +
                         "/24 dev hla0 && ip link set hla0 up"));
  }
  if (::write(go[1], &byte, 1) != 1) throw std::runtime_error("the agent's process went away");
  for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
  const char* address = ownNetwork ? kAgentAddress : "127.0.0.1";
  const int port = std::stoi(std::string(protocol::kAgentPort));
  // Polls every 50 ms for up to 20 s; waitpid with WNOHANG ends the wait as soon as the agent
  // exits, instead of waiting out the 20 s.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!Listens(address, port)) {
    int status = 0;
    if (::waitpid(Pid, &status, WNOHANG) == Pid) throw std::runtime_error("the agent program ended at its start");
    if (std::chrono::steady_clock::now() > until) throw std::runtime_error("the agent does not listen");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// The blocking waitpid after SIGTERM means the state folder is removed only once the agent has
// ended.
TAgentProgram::~TAgentProgram() {
  ::kill(Pid, SIGTERM);
  int status = 0;
  ::waitpid(Pid, &status, 0);
  std::string remove = "rm -rf " + StateFolder;
  if (std::system(remove.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", StateFolder.c_str());
  // The veth pair goes with the agent's namespace.
}

std::string TAgentProgram::InAgentNetwork(const std::string& command) const {
  // nsenter -n joins only the agent's network namespace; the command sits in single quotes, so it
  // must hold none itself.
  return "nsenter -t " + std::to_string(Pid) + " -n sh -c '" + command + "'";
}

void TAgentProgram::DropTraffic() {
  // replace adds or overwrites the entry, and permanent keeps ARP from correcting it; no reset or
  // ICMP comes back, so both TCP ends just retransmit.
  Shell(std::string("ip neigh replace ") + kAgentAddress + " lladdr " + kNowhereMac + " nud permanent dev hlc0");
  Shell(InAgentNetwork(std::string("ip neigh replace ") + kConsoleAddress + " lladdr " + kNowhereMac +
                       " nud permanent dev hla0"));
}

void TAgentProgram::RestoreTraffic() {
  // Deleting the entries lets each side learn the real address by ARP again.
  Shell(std::string("ip neigh del ") + kAgentAddress + " dev hlc0");
  Shell(InAgentNetwork(std::string("ip neigh del ") + kConsoleAddress + " dev hla0"));
}

void TAgentProgram::LoseTraffic(int percent) {
  // For example, percent 40 drops a packet when the random value 0..99 falls in 0..39, so about 40
  // of every 100 are dropped.
  const std::string chance = "numgen random mod 100 \\< " + std::to_string(percent) + " drop";
  // Inside the single quotes the backslashes reach the inner sh unchanged, where they keep <, {, }
  // and ; from being read as shell syntax.
  Shell(InAgentNetwork("nft add table inet lanloss && "
                       "nft add chain inet lanloss inbound \\{ type filter hook input priority 0 \\; \\} && "
                       "nft add chain inet lanloss outbound \\{ type filter hook output priority 0 \\; \\} && "
                       "nft add rule inet lanloss inbound iifname hla0 " + chance + " && "
                       "nft add rule inet lanloss outbound oifname hla0 " + chance));
}

// Deleting the table removes both chains and their rules at once.
void TAgentProgram::KeepTraffic() { Shell(InAgentNetwork("nft delete table inet lanloss")); }

void TAgentProgram::SilenceAddress(const std::string& address) {
  // Only the bench's side, hlc0, is changed; that device exists only while an agent made with
  // ownNetwork exists.
  Shell("ip neigh replace " + address + " lladdr " + kNowhereMac + " nud permanent dev hlc0");
}

long TAgentProgram::UnsentBytes() const {
  // -t for TCP, -n for numeric, -H for no header; each line starts State, Recv-Q, Send-Q, and the
  // third field is summed.
  const std::string lines = Output(std::string("ss -tnH dst ") + kAgentAddress);
  long total = 0;
  std::size_t at = 0;
  while (at < lines.size()) {
    const std::size_t end = lines.find('\n', at);
    const std::string line = lines.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? lines.size() : end + 1;
    char state[32];
    long received = 0, unsent = 0;
    // A line that does not parse as a state and two numbers adds nothing; with no connections the
    // total is 0.
    if (std::sscanf(line.c_str(), "%31s %ld %ld", state, &received, &unsent) == 3) total += unsent;
  }
  return total;
}

}  // namespace harlune::bench
