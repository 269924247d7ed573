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
constexpr const char* kNowhereMac = "02:00:00:00:00:01";

std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
    ::pclose(pipe);
  }
  return text;
}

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

void Shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

void EnterPrivateLan(int lookupSeconds) {
  if (::geteuid() != 0) throw std::runtime_error("needs root (namespaces, veth pairs, the agent's ping socket)");
  if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0)
    throw std::runtime_error(std::string("unshare: ") + std::strerror(errno));
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    throw std::runtime_error(std::string("mount --make-rprivate /: ") + std::strerror(errno));
  Shell("ip link set lo up");
  // The name server: a bound UDP socket nobody reads, so queries are neither answered nor refused.
  const int server = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(53);
  ::inet_pton(AF_INET, kSilentNameServer, &at.sin_addr);
  if (::bind(server, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
    throw std::runtime_error(std::string("bind the silent name server: ") + std::strerror(errno));
  char pattern[] = "/tmp/lan-faults-resolv-XXXXXX";
  const int file = ::mkstemp(pattern);
  if (file < 0) throw std::runtime_error("mkstemp failed");
  const std::string conf = std::string("nameserver ") + kSilentNameServer +
                           "\noptions timeout:" + std::to_string(lookupSeconds) + " attempts:1\n";
  if (::write(file, conf.data(), conf.size()) != static_cast<ssize_t>(conf.size())) throw std::runtime_error("write");
  ::close(file);
  if (::mount(pattern, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
    throw std::runtime_error(std::string("bind-mount resolv.conf: ") + std::strerror(errno));
  ::unlink(pattern);  // the mount keeps it
}

TAgentProgram::TAgentProgram(const std::string& program, const std::vector<int>& cpus, bool ownNetwork) {
  char pattern[] = "/tmp/lan-faults-agent-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  StateFolder = pattern;
  const std::string stateVariable = "STATE_DIRECTORY=" + StateFolder;
  std::vector<char*> environment;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "STATE_DIRECTORY=", 16) != 0 && std::strncmp(*e, "NOTIFY_SOCKET=", 14) != 0)
      environment.push_back(*e);
  environment.push_back(const_cast<char*>(stateVariable.c_str()));
  environment.push_back(nullptr);
  const char* argv[] = {program.c_str(), "--run", nullptr};
  int ready[2], go[2];
  if (::pipe(ready) != 0 || ::pipe(go) != 0) throw std::runtime_error("pipe failed");
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu : cpus) CPU_SET(cpu, &set);
  Pid = ::fork();
  if (Pid < 0) throw std::runtime_error("fork failed");
  if (Pid == 0) {
    char byte = 0;
    if (ownNetwork && ::unshare(CLONE_NEWNET) != 0) ::_exit(126);
    if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) ::_exit(126);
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
    Shell("ip link add hlc0 type veth peer name hla0 netns " + pid);
    Shell(std::string("ip addr add ") + kConsoleAddress + "/24 dev hlc0 && ip link set hlc0 up");
    Shell(InAgentNetwork(std::string("ip link set lo up && ip addr add ") + kAgentAddress +
                         "/24 dev hla0 && ip link set hla0 up"));
  }
  if (::write(go[1], &byte, 1) != 1) throw std::runtime_error("the agent's process went away");
  for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
  const char* address = ownNetwork ? kAgentAddress : "127.0.0.1";
  const int port = std::stoi(std::string(protocol::kAgentPort));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!Listens(address, port)) {
    int status = 0;
    if (::waitpid(Pid, &status, WNOHANG) == Pid) throw std::runtime_error("the agent program ended at its start");
    if (std::chrono::steady_clock::now() > until) throw std::runtime_error("the agent does not listen");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

TAgentProgram::~TAgentProgram() {
  ::kill(Pid, SIGTERM);
  int status = 0;
  ::waitpid(Pid, &status, 0);
  std::string remove = "rm -rf " + StateFolder;
  if (std::system(remove.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", StateFolder.c_str());
  // The veth pair goes with the agent's namespace.
}

std::string TAgentProgram::InAgentNetwork(const std::string& command) const {
  return "nsenter -t " + std::to_string(Pid) + " -n sh -c '" + command + "'";
}

void TAgentProgram::DropTraffic() {
  Shell(std::string("ip neigh replace ") + kAgentAddress + " lladdr " + kNowhereMac + " nud permanent dev hlc0");
  Shell(InAgentNetwork(std::string("ip neigh replace ") + kConsoleAddress + " lladdr " + kNowhereMac +
                       " nud permanent dev hla0"));
}

void TAgentProgram::RestoreTraffic() {
  Shell(std::string("ip neigh del ") + kAgentAddress + " dev hlc0");
  Shell(InAgentNetwork(std::string("ip neigh del ") + kConsoleAddress + " dev hla0"));
}

long TAgentProgram::UnsentBytes() const {
  const std::string lines = Output(std::string("ss -tnH dst ") + kAgentAddress);
  long total = 0;
  std::size_t at = 0;
  while (at < lines.size()) {
    const std::size_t end = lines.find('\n', at);
    const std::string line = lines.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? lines.size() : end + 1;
    char state[32];
    long received = 0, unsent = 0;
    if (std::sscanf(line.c_str(), "%31s %ld %ld", state, &received, &unsent) == 3) total += unsent;
  }
  return total;
}

}  // namespace harlune::bench
