#pragma once
// The agent's log file: recreated empty when opened, one line per entry
// " [yyyy-mm-dd hh:nn:ss.zzz Debug] text" + CR LF. Not synchronised: the daemon writes it
// under its one lock, so every line lands whole.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace harlune::agent {

inline constexpr const char* kLogFileName = "Harlune Agent.log";

// One line of the log, with its line end.
std::string FormatLogLine(std::chrono::system_clock::time_point when, std::string_view text);

class AgentLog {
 public:
  AgentLog() = default;
  ~AgentLog();
  AgentLog(const AgentLog&) = delete;
  AgentLog& operator=(const AgentLog&) = delete;

  // Creates or empties the file (mode 0640); refuses a symbolic link or anything but a plain
  // file. Raises with the path and the system's message.
  void Open(const std::filesystem::path& path);
  void Close();
  // Appends one line stamped with the current time; write errors are not raised.
  void WriteLine(std::string_view text);

 private:
  int fd_ = -1;
};

}  // namespace harlune::agent
