#pragma once
// The two local date and time texts of the agent's log.

#include <chrono>
#include <string>

namespace harlune::agent {

// "yyyy-mm-dd hh:nn:ss.zzz", the time stamp of every log line.
std::string LogTimeStamp(std::chrono::system_clock::time_point when);
// "dd/mm/yyyy hh:nn:ss", the short date and long time of the start line.
std::string StartTimeText(std::chrono::system_clock::time_point when);

}  // namespace harlune::agent
