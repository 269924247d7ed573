/*
 * Checks how StopAgentService reports each outcome of asking systemctl to stop the unit. For each
 * case a fake systemctl script, placed alone on PATH, records its arguments and exits with a
 * chosen code. A recording AgentContext collects the log lines the stop writes. INVOCATION_ID is
 * set for the duration of each case, as systemd sets it for the processes it starts.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <mutex>
#include <vector>

#include "agent/StopAgentService.h"
#include "tests/agent/AgentTestSupport.h"

namespace harlune::agent::test {
namespace {

// Log and lines() share one mutex, and lines() returns a copy, so reading the lines never races a
// concurrent Log.
class RecordingContext : public AgentContext {
 public:
  void Log(const std::string& text) override {
    std::lock_guard guard(lock_);
    lines_.push_back(text);
  }
  std::filesystem::path AgentFolder() const override { return {}; }
  std::vector<std::string> lines() const {
    std::lock_guard guard(lock_);
    return lines_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::string> lines_;
};

// Under systemd the stop goes to systemctl; a fake one on PATH answers with an exit code.
TEST(StopAgentService, UnderSystemdAsksSystemctlAndLogsWhatFailed) {
  struct Case {
    const char* exitCode;  // nullptr: no systemctl at all
    std::vector<std::string> lines;
  };
  // Exit 0 logs nothing, 5 and 1 map to two different lines, and a missing systemctl gives a
  // third.
  const Case cases[] = {
      {"0", {}},
      {"5", {"OpenService"}},
      {"1", {"Error to control service stop"}},
      {nullptr, {"OpenSCManager"}},
  };
  for (const Case& c : cases) {
    TempDir tools;
    const auto arguments = tools.path() / "arguments";
    if (c.exitCode != nullptr) {
      const auto systemctl = tools.path() / "systemctl";
      WriteText(systemctl, "#!/bin/sh\necho \"$@\" > '" + arguments.string() + "'\nexit " + c.exitCode + "\n");
      ::chmod(systemctl.c_str(), 0700);
    }
    // PATH holds only the temporary folder, so when no script is written there is no systemctl to
    // find.
    ScopedEnv path("PATH", tools.path().string());
    ScopedEnv underSystemd("INVOCATION_ID", "0123456789abcdef");
    RecordingContext agent;
    StopAgentService(agent);
    EXPECT_EQ(agent.lines(), c.lines) << (c.exitCode ? c.exitCode : "no systemctl");
    if (c.exitCode != nullptr) {
      // The stop is asked with --no-block, so the call does not wait for the unit to finish
      // stopping.
      EXPECT_EQ(ReadText(arguments), "--no-block stop HlAgent.service\n");
    }
  }
}

}  // namespace
}  // namespace harlune::agent::test
