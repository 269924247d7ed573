/*
 * Rate-limits log lines per kind under one mutex. Note writes a line at once when its kind's last
 * write is a second or more old; otherwise it holds the line, keeping only the latest and a count.
 * Flush writes each held line whose second has passed. Write attaches the count and resets the
 * kind.
 */
#include "platform/messaging/LogSummary.h"

namespace harlune::messaging {

namespace {
constexpr auto kInterval = std::chrono::seconds(1);
}  // namespace

LogSummary::LogSummary(std::function<void(const std::string&)> write) : write_(std::move(write)) {}

void LogSummary::Note(int kind, const std::string& line) {
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  // A kind seen for the first time is written at once, whatever its zero time point.
  auto [it, first] = kinds_.try_emplace(kind);
  Kind& k = it->second;
  if (!first && now < k.lastWritten + kInterval) {
    ++k.held;
    k.latest = line;
    return;
  }
  Write(k, line, now);
}

void LogSummary::Flush() {
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  for (auto& [name, kind] : kinds_) {
    if (kind.held == 0 || now < kind.lastWritten + kInterval) continue;
    // Example: with three lines held, the latest is written followed by "(and 2 more such lines
    // ...)".
    --kind.held;  // the latest one is written itself
    const std::string line = std::move(kind.latest);
    Write(kind, line, now);
  }
}

void LogSummary::Write(Kind& kind, const std::string& line, Clock::time_point now) {
  std::string text = line;
  if (kind.held > 0)
    text += " (and " + std::to_string(kind.held) + " more such lines in the last second, left out)";
  kind.held = 0;
  kind.latest.clear();
  kind.lastWritten = now;
  write_(text);
}

}  // namespace harlune::messaging
