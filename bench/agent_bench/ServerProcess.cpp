/*
 * Runs a server program as a forked child with a temporary state folder of its own, and watches it
 * through waitpid and /proc. The constructor makes the folder, builds argv and forks; the child
 * applies cores, descriptor limit and environment before execv. Running, Stop and the destructor
 * share reaped_ and exitStatus_, so the child is waited for once; after that the /proc readers
 * find no entry.
 */
#include "bench/agent_bench/ServerProcess.h"

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace harlune::bench {

namespace {

std::filesystem::path MakeTemporaryFolder() {
  // mkdtemp fills in the six X in place, so the changed pattern is the new folder's path.
  std::string pattern = (std::filesystem::temp_directory_path() / "agent_bench.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error(std::string("Unable to create a temporary folder: ") + std::strerror(errno));
  return pattern;
}

// In the child, between fork and exec: only calls that are safe there.
[[noreturn]] void ExecServer(const ServerLaunch& launch, char* const* argv, const char* stateDirectory) {
  if (!launch.cores.empty()) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int core : launch.cores) CPU_SET(core, &set);
    // Pid 0 means the child itself; the affinity carries over through execv.
    sched_setaffinity(0, sizeof set, &set);
  }
  if (launch.descriptorLimit > 0) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // Only the soft limit changes; the hard limit read back is kept, so a value above it makes
    // setrlimit fail and the old limit stays.
    limit.rlim_cur = static_cast<rlim_t>(launch.descriptorLimit);
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  setenv("STATE_DIRECTORY", stateDirectory, 1);
  for (const auto& [name, value] : launch.environment) setenv(name.c_str(), value.c_str(), 1);
  execv(argv[0], argv);
  // Reached only when execv fails; the parent then sees 127 as the exit status through Running or
  // Stop.
  _exit(127);
}

}  // namespace

ServerProcess::ServerProcess(const ServerLaunch& launch) : stateDirectory_(MakeTemporaryFolder()) {
  if (!std::filesystem::exists(launch.program)) {
    std::filesystem::remove_all(stateDirectory_);
    throw std::runtime_error("No program at " + launch.program.string() + " (build it, or pass its path)");
  }
  std::vector<std::string> words{launch.program.string()};
  words.insert(words.end(), launch.arguments.begin(), launch.arguments.end());
  std::vector<char*> argv;
  // argv and the state path string are built before fork, so the child only reads memory that
  // already exists; words outlives argv until the constructor returns.
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string stateDirectory = stateDirectory_.string();
  pid_ = fork();
  if (pid_ == 0) ExecServer(launch, argv.data(), stateDirectory.c_str());
  if (pid_ < 0) {
    std::filesystem::remove_all(stateDirectory_);
    throw std::runtime_error("Unable to start " + words.front() + ": " + std::strerror(errno));
  }
}

ServerProcess::~ServerProcess() {
  if (Running()) Stop();
  std::error_code ignored;
  std::filesystem::remove_all(stateDirectory_, ignored);
}

bool ServerProcess::Running() {
  if (reaped_) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    reaped_ = true;
    // A death by signal maps to 128 plus its number: SIGTERM (15) gives 143.
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

ServerProcess::Resident ServerProcess::ResidentMemory() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  Resident resident;
  std::string line;
  while (std::getline(status, line)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = line.substr(0, colon);
    long* field = name == "VmRSS"     ? &resident.totalKb
                  : name == "VmHWM"   ? &resident.peakKb
                  : name == "RssAnon" ? &resident.anonKb
                  : name == "RssFile" ? &resident.fileKb
                                      : nullptr;
    // stol skips the blanks after the colon and stops at " kB": "VmRSS:   5120 kB" gives 5120.
    // Lines that are absent leave -1.
    if (field != nullptr) *field = std::stol(line.substr(colon + 1));
  }
  return resident;
}

void ServerProcess::ResetPeak() const {
  std::ofstream("/proc/" + std::to_string(pid_) + "/clear_refs") << "5";
}

std::chrono::microseconds ServerProcess::CpuTime() const {
  std::ifstream file("/proc/" + std::to_string(pid_) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Fields after the command name, which is in parentheses and may hold blanks.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string skipped;
  // Starting after ") " puts the stream at field 3; skipping eleven words makes the next two reads
  // fields 14 and 15, user and system time in clock ticks.
  for (int field = 3; field < 14; ++field) fields >> skipped;
  long long userTicks = 0, systemTicks = 0;
  fields >> userTicks >> systemTicks;
  const long perSecond = sysconf(_SC_CLK_TCK);
  // Example: 250 ticks at 100 per second give 2,500,000 microseconds.
  return std::chrono::microseconds((userTicks + systemTicks) * 1000000 / perSecond);
}

int ServerProcess::Stop(std::chrono::seconds grace) {
  if (!Running()) return exitStatus_;
  kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!Running()) return exitStatus_;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid_, SIGKILL);
  // The blocking wait after SIGKILL reaps the child so it leaves no zombie.
  waitpid(pid_, nullptr, 0);
  reaped_ = true;
  return -1;
}

}  // namespace harlune::bench
