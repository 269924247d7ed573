/*
 * Starts the agent as a child process with "--run" through posix_spawn. The child gets this
 * process's environment, except that STATE_DIRECTORY is replaced by a fresh mkdtemp folder.
 * Running polls waitpid without blocking and records the exit status once the child is collected;
 * Stop and the destructor build on it. The reaped_ flag keeps waitpid from being called again on a
 * pid that was already collected. ResidentMemory reads the live figures from /proc/<pid>/status.
 */
#include "bench/agent_bench/AgentProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace harlune::bench {

namespace {

// mkdtemp replaces the trailing XXXXXX in place, so on success pattern holds the path of the
// folder it created.
std::filesystem::path MakeTemporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "agent_bench.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error(std::string("Unable to create a temporary folder: ") + std::strerror(errno));
  return pattern;
}

}  // namespace

// The folder exists before the program is checked, so both failure paths remove it themselves: a
// constructor that throws runs no destructor.
AgentProcess::AgentProcess(const std::filesystem::path& program) : stateDirectory_(MakeTemporaryFolder()) {
  if (!std::filesystem::exists(program)) {
    std::filesystem::remove_all(stateDirectory_);
    throw std::runtime_error("No agent program at " + program.string() + " (build it, or pass --agent PATH)");
  }
  // Any inherited STATE_DIRECTORY entry is dropped so the child sees exactly one, the new folder.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (!std::string_view(*entry).starts_with("STATE_DIRECTORY=")) environment.emplace_back(*entry);
  environment.push_back("STATE_DIRECTORY=" + stateDirectory_.string());
  // envp points into the strings of environment, which must stay alive until posix_spawn returns;
  // the null entry ends the list as exec requires.
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::string path = program.string();
  std::string run = "--run";
  char* argv[] = {path.data(), run.data(), nullptr};
  // posix_spawn reports failure through its return value, not errno, hence strerror(error).
  const int error = posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, envp.data());
  if (error != 0) {
    std::filesystem::remove_all(stateDirectory_);
    throw std::runtime_error("Unable to start " + path + ": " + std::strerror(error));
  }
}

AgentProcess::~AgentProcess() {
  if (Running()) Stop();
  std::error_code ignored;
  std::filesystem::remove_all(stateDirectory_, ignored);
}

bool AgentProcess::Running() {
  if (reaped_) return false;
  int status = 0;
  // Any result other than this pid, including 0 while the child still runs, counts as running.
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    reaped_ = true;
    // A death by signal is reported as 128 plus the signal number, so SIGKILL (9) gives 137.
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

AgentProcess::Resident AgentProcess::ResidentMemory() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  Resident resident;
  std::string line;
  while (std::getline(status, line)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = line.substr(0, colon);
    // A line such as "VmRSS:   5120 kB" gives 5120: stol skips the leading spaces and stops at "
    // kB". Names that never appear keep -1.
    long* field = name == "VmRSS"     ? &resident.totalKb
                  : name == "RssAnon" ? &resident.anonKb
                  : name == "RssFile" ? &resident.fileKb
                                      : nullptr;
    if (field != nullptr) *field = std::stol(line.substr(colon + 1));
  }
  return resident;
}

// Polls every 20 ms until the deadline. After that it sends SIGKILL and waits without a limit;
// exitStatus_ is not updated on that path.
int AgentProcess::Stop(std::chrono::seconds grace) {
  if (!Running()) return exitStatus_;
  kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!Running()) return exitStatus_;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  reaped_ = true;
  return -1;
}

}  // namespace harlune::bench
