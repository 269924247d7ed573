/*
 * Turns a system-clock time into the two local date and time texts of the log, both read through
 * localtime_r into a struct of the call's own.
 */
#include "agent/AgentTime.h"

#include <cstdio>
#include <ctime>

namespace harlune::agent {

namespace {

std::tm LocalTime(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  // localtime_r fills the caller's struct rather than one shared static result, so threads on
  // different lanes can stamp lines at the same moment.
  localtime_r(&seconds, &local);
  return local;
}

}  // namespace

std::string LogTimeStamp(std::chrono::system_clock::time_point when) {
  const std::tm t = LocalTime(when);
  const auto sinceEpoch = when.time_since_epoch();
  // The milliseconds are whatever lies past the last whole second; floor rather than truncation
  // keeps them in 0..999 even for a time before the epoch.
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
      sinceEpoch - std::chrono::floor<std::chrono::seconds>(sinceEpoch));
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(millis.count()));
  return text;
}

std::string StartTimeText(std::chrono::system_clock::time_point when) {
  const std::tm t = LocalTime(when);
  char text[40];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900,
                t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

}  // namespace harlune::agent
