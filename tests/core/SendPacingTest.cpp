// The pacing of job sends and the condensing of repeated failures, as pure rules with the time
// given by the test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/core/FailureCondenser.h"
#include "console/core/SendPacer.h"

namespace harlune::core {
namespace {

using std::chrono::milliseconds;
constexpr milliseconds kPause{50};
const TPaceClock::time_point kStart{};

TEST(PacingRule, AnAgentTakesOneSendEachPause) {
  struct Case {
    const char* what;
    std::optional<int> lastSendMs;  // none: never sent to
    int nowMs;
    int allowedMs;
  } cases[] = {
      {"never sent to", std::nullopt, 0, 0},
      {"sent to just now", 0, 0, 50},
      {"within the pause", 10, 40, 60},
      {"the pause just over", 10, 60, 60},
      {"long ago", 10, 5000, 5000},
  };
  for (const Case& c : cases) {
    std::optional<TPaceClock::time_point> last;
    if (c.lastSendMs) last = kStart + milliseconds(*c.lastSendMs);
    EXPECT_EQ(NextSendAllowed(last, kStart + milliseconds(c.nowMs), kPause), kStart + milliseconds(c.allowedMs))
        << c.what;
  }
}

// Jobs queued at 0 ms in list order; every millisecond the pacer is asked for what may go.
// Each case lists the sends as "job@ms".
TEST(SendPacer, OtherAgentsGoInBetweenAndEachAgentWaitsItsPause) {
  struct Case {
    const char* what;
    std::vector<std::string> agents;  // of jobs 1, 2, ... in list order
    std::vector<std::string> sends;
  } cases[] = {
      {"one agent: one send each pause", {"A", "A", "A"}, {"1@0", "2@50", "3@100"}},
      {"many agents: all at once, in list order", {"A", "B", "C"}, {"1@0", "2@0", "3@0"}},
      {"the second job of an agent waits, the others pass it",
       {"A", "A", "B", "C", "B"},
       {"1@0", "3@0", "4@0", "2@50", "5@50"}},
      {"agents free at the same moment go in the order they were queued",
       {"B", "A", "B", "A"},
       {"1@0", "2@0", "3@50", "4@50"}},
  };
  for (const Case& c : cases) {
    TSendPacer pacer(kPause);
    for (std::size_t i = 0; i < c.agents.size(); ++i)
      pacer.Queue(c.agents[i], {static_cast<int32_t>(i + 1), i}, kStart);
    std::vector<std::string> sends;
    for (int ms = 0; ms <= 1000 && !pacer.Empty(); ++ms) {
      while (const std::optional<TPacedJob> job = pacer.TakeReady(kStart + milliseconds(ms)))
        sends.push_back(std::to_string(job->JobId) + "@" + std::to_string(ms));
    }
    EXPECT_EQ(sends, c.sends) << c.what;
    EXPECT_TRUE(pacer.Empty()) << c.what;
  }
}

TEST(SendPacer, ASendPacesTheAgentBeyondThePassAndIdleAgentsAreForgotten) {
  TSendPacer pacer(kPause);
  pacer.Queue("A", {1, 0}, kStart);
  ASSERT_TRUE(pacer.TakeReady(kStart).has_value());
  EXPECT_FALSE(pacer.NextReadyAt().has_value());
  // The next pass queues the agent again 20 ms later: it waits out the rest of its pause.
  pacer.Queue("A", {2, 0}, kStart + milliseconds(20));
  EXPECT_EQ(pacer.NextReadyAt(), kStart + milliseconds(50));
  EXPECT_FALSE(pacer.TakeReady(kStart + milliseconds(49)).has_value());
  pacer.Clear();
  EXPECT_TRUE(pacer.Empty());
  // Forgetting within the pause keeps the agent's last send; after it the agent is new again.
  pacer.ForgetIdleAgents(kStart + milliseconds(30));
  pacer.Queue("A", {3, 0}, kStart + milliseconds(30));
  EXPECT_EQ(pacer.NextReadyAt(), kStart + milliseconds(50));
  pacer.Clear();
  pacer.ForgetIdleAgents(kStart + milliseconds(60));
  pacer.Queue("A", {4, 0}, kStart + milliseconds(20));
  EXPECT_EQ(pacer.NextReadyAt(), kStart + milliseconds(20));
}

// Each step is a failure kind, or "" for a success; the expected log is what the steps say:
// "log <kind>" for a failure to log, "repeats <n>" for the count of a failure that ended.
TEST(FailureCondenser, ARepeatedFailureIsOneLineThenACount) {
  struct Case {
    const char* what;
    std::vector<std::string> steps;
    std::vector<std::string> log;
  } cases[] = {
      {"one failure", {"x"}, {"log x"}},
      {"the same failure three times, then success", {"x", "x", "x", ""}, {"log x", "repeats 2"}},
      {"a failure once, then success: no count", {"x", ""}, {"log x"}},
      {"another failure ends the count of the first", {"x", "x", "y", "y", ""}, {"log x", "repeats 1", "log y", "repeats 1"}},
      {"success with no failure says nothing", {"", ""}, {}},
      {"after success the same failure is new again", {"x", "", "x"}, {"log x", "log x"}},
  };
  for (const Case& c : cases) {
    TFailureCondenser condenser;
    std::vector<std::string> log;
    for (const std::string& step : c.steps) {
      if (step.empty()) {
        if (const int repeats = condenser.Succeeded(); repeats > 0) log.push_back("repeats " + std::to_string(repeats));
        continue;
      }
      const TFailureCondenser::TStep outcome = condenser.Failed(step);
      if (outcome.EndedRepeats > 0) log.push_back("repeats " + std::to_string(outcome.EndedRepeats));
      if (outcome.LogFailure) log.push_back("log " + step);
    }
    EXPECT_EQ(log, c.log) << c.what;
  }
}

}  // namespace
}  // namespace harlune::core
