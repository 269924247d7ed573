#pragma once
// The agent program as a child process: "HarluneAgent --run" with STATE_DIRECTORY set to a
// fresh temporary folder, stopped with SIGTERM.

#include <sys/types.h>

#include <chrono>
#include <filesystem>

namespace harlune::bench {

class AgentProcess {
 public:
  explicit AgentProcess(const std::filesystem::path& program);
  // Stops the agent when it still runs (SIGKILL after a grace period) and removes the folder.
  ~AgentProcess();
  AgentProcess(const AgentProcess&) = delete;
  AgentProcess& operator=(const AgentProcess&) = delete;

  pid_t Pid() const { return pid_; }
  bool Running();
  // Resident memory of the agent in kB, from /proc/<pid>/status.
  struct Resident {
    long totalKb = -1;  // VmRSS
    long anonKb = -1;   // RssAnon: the agent's own heap and stacks
    long fileKb = -1;   // RssFile: mapped program and library pages
  };
  Resident ResidentMemory() const;
  // Sends SIGTERM and waits up to the grace period; returns the exit status, or -1 when it
  // had to be killed.
  int Stop(std::chrono::seconds grace = std::chrono::seconds(10));

 private:
  std::filesystem::path stateDirectory_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int exitStatus_ = 0;
};

}  // namespace harlune::bench
