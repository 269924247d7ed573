#pragma once
// Pieces every database benchmark needs: a scratch folder, a console settings file that points
// the embedded engine at it, and latency figures.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/model/HLAdminCB.h"

namespace harlune::bench {

using Clock = std::chrono::steady_clock;

// A benchmark program's exit code: run's, or 1 after printing why it failed.
template <typename Run>
int RunReportingFailure(const char* program, Run run) {
  try {
    return run();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s failed: %s\n", program, error.what());
    return 1;
  }
}

inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The sample at the given share (0.5 median, 0.99 p99) of the sorted samples.
inline double Percentile(std::vector<double> samples, double share) {
  std::sort(samples.begin(), samples.end());
  const auto rank = static_cast<std::size_t>(share * static_cast<double>(samples.size() - 1) + 0.5);
  return samples[rank];
}

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Points the user's data folder (and, for a user that is not root, the engine's lock folder) into
// the scratch folder and writes console settings for an embedded database there. Returns the
// database file's path.
inline std::string PrepareEmbeddedConsole(const ScratchFolder& folder) {
  setenv("XDG_DATA_HOME", (folder.Path() / "data").c_str(), 1);
  if (geteuid() != 0 && std::getenv("FIREBIRD_LOCK") == nullptr) {
    std::filesystem::create_directory(folder.Path() / "lock");
    setenv("FIREBIRD_LOCK", (folder.Path() / "lock").c_str(), 1);
  }
  model::THLAdminCB settings;
  settings.FirebirdHost = "";
  settings.FirebirdDBLocation = folder.Path().string() + "/";
  settings.FirebirdUsername = "SYSDBA";
  settings.FirebirdPassword = "masterkey";
  settings.WriteSettings();
  return settings.FirebirdDBLocation + "HARLUNE.FDB";
}

}  // namespace harlune::bench
