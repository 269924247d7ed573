#pragma once
// Small helpers shared by the figures of the checks benchmark.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "agent/AgentContext.h"

namespace harlune::bench {

using Clock = std::chrono::steady_clock;

inline double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The value below which the given share of the samples lies (nearest rank).
inline double Percentile(std::vector<double> samples, double share) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const auto rank = static_cast<std::size_t>(share * static_cast<double>(samples.size() - 1) + 0.5);
  return samples[std::min(rank, samples.size() - 1)];
}

inline long MaxRssKb(int who) {
  rusage usage{};
  ::getrusage(who, &usage);
  return usage.ru_maxrss;
}

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& stem) {
    std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// An agent context that drops log lines and keeps its files in a scratch folder.
class QuietAgent : public agent::AgentContext {
 public:
  void Log(const std::string& text) override { lastLine_ = text; }
  std::filesystem::path AgentFolder() const override { return folder_.path(); }
  const std::string& LastLine() const { return lastLine_; }

 private:
  ScratchFolder folder_{"harlune-bench-agent"};
  std::string lastLine_;
};

void RunFolderSizeFigures();
void RunMeasurementFigures();
void RunProbeFigures();
void RunHeartbeatFigures();
void RunLaneFigures();
void RunHungTargetFigures();

}  // namespace harlune::bench
