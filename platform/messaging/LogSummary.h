#pragma once
// Lines about single connections (refused, malformed, timed out) condensed to at most one
// line a second of each kind: a flood of bad connections costs the log a line a second,
// saying how many were left out. Safe to use from several threads.

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace harlune::messaging {

class LogSummary {
 public:
  using Clock = std::chrono::steady_clock;
  explicit LogSummary(std::function<void(const std::string&)> write);

  // Writes the line at once when none of its kind was written in the last second, else
  // holds it back (a later one of the kind takes its place) and counts it.
  void Note(int kind, const std::string& line);
  // Writes each kind's last line held back, with the count, once its second is over.
  void Flush();

 private:
  struct Kind {
    Clock::time_point lastWritten{};
    std::size_t held = 0;  // lines left out since the last one written
    std::string latest;    // the latest of them
  };
  void Write(Kind& kind, const std::string& line, Clock::time_point now);

  std::function<void(const std::string&)> write_;
  std::mutex mutex_;
  std::map<int, Kind> kinds_;
};

}  // namespace harlune::messaging
