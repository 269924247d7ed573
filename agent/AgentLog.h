#pragma once
// The agent's log file: recreated empty when opened, one line per entry
// " [yyyy-mm-dd hh:nn:ss.zzz Debug] text" + CR LF. A text is always one line: its control
// characters are written escaped ("\r", "\n", "\t", "\x1b" and the like), so text from outside
// cannot forge lines or reach a terminal raw. The file is capped: a line that would take it past
// its limit empties it first, and the file starts over with a line saying so. Not synchronised:
// the daemon writes it under its one lock, so every line lands whole.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace harlune::agent {

inline constexpr const char* kLogFileName = "Harlune Agent.log";
inline constexpr std::size_t kLogFileLimitBytes = 16 * 1024 * 1024;

// One line of the log, with its line end.
std::string FormatLogLine(std::chrono::system_clock::time_point when, std::string_view text);

class AgentLog {
 public:
  explicit AgentLog(std::size_t limitBytes = kLogFileLimitBytes) : limitBytes_(limitBytes) {}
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
  void Append(const std::string& line);
  void StartOver(std::chrono::system_clock::time_point now);

  const std::size_t limitBytes_;
  std::size_t sizeBytes_ = 0;
  int fd_ = -1;
};

}  // namespace harlune::agent
