#pragma once
// A server under measurement as a child process: the agent ("HarluneAgent --run" with
// STATE_DIRECTORY set to a fresh temporary folder) or the floor. It starts on the given cores
// and with the given descriptor limit, and is stopped with SIGTERM.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace harlune::bench {

struct ServerLaunch {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  std::vector<int> cores;    // empty: wherever the scheduler puts it
  long descriptorLimit = 0;  // 0: this process's limit
  std::vector<std::pair<std::string, std::string>> environment;  // set in the server's environment
};

class ServerProcess {
 public:
  explicit ServerProcess(const ServerLaunch& launch);
  // Stops the server when it still runs (SIGKILL after a grace period) and removes the folder.
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  pid_t Pid() const { return pid_; }
  const std::filesystem::path& StateDirectory() const { return stateDirectory_; }
  bool Running();
  // Resident memory in kB, from /proc/<pid>/status.
  struct Resident {
    long totalKb = -1;  // VmRSS
    long peakKb = -1;   // VmHWM: the most since the start or the last ResetPeak
    long anonKb = -1;   // RssAnon: its own heap and stacks
    long fileKb = -1;   // RssFile: mapped program and library pages
  };
  Resident ResidentMemory() const;
  void ResetPeak() const;
  // User and system CPU time of all its threads so far, from /proc/<pid>/stat.
  std::chrono::microseconds CpuTime() const;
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
