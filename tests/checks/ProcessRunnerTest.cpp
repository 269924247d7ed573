/*
 * Tests platform::RunProcess, which runs an argument vector with stdout sent to a file under a
 * time limit. It returns whether the tool started, whether it timed out, and its exit code.
 * Arguments must pass unchanged, with no shell in between, and stderr must not be captured.
 */
#include <signal.h>

#include <chrono>
#include <thread>

#include "platform/system/ProcessRunner.h"
#include "tests/checks/FakeTools.h"

namespace harlune::agent::testing {
namespace {

using platform::RunProcess;
using std::chrono::milliseconds;

TEST(ProcessRunner, CapturesStandardOutputOnlyAndPassesArgumentsUnchanged) {
  FakeTools tools;
  // cat copies stdin. The expected output shows stdin is empty, so only the printed arguments
  // appear.
  tools.Add("talker", "printf '%s\\n' \"$@\"; echo to-stderr >&2; cat; exit 3");
  TempFolder work;
  const auto output = work / "out.txt";
  const std::vector<std::string> argv = {"talker", "two words", "$HOME", "a;b|c", "`id`", "'q'\"", ""};
  const auto result = RunProcess(argv, output, milliseconds(10000));
  EXPECT_TRUE(result.started);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_EQ(ReadWholeFile(output), "two words\n$HOME\na;b|c\n`id`\n'q'\"\n\n");  // stdin was empty
}

TEST(ProcessRunner, MissingProgramDoesNotStart) {
  FakeTools tools(false);
  TempFolder work;
  const auto result = RunProcess({"no-such-tool-anywhere"}, work / "out.txt", milliseconds(1000));
  EXPECT_FALSE(result.started);
  // An empty argument vector, or an output path in a folder that does not exist, throws rather
  // than reporting a tool that did not start.
  EXPECT_THROW(RunProcess({}, work / "out.txt", milliseconds(1000)), std::runtime_error);
  EXPECT_THROW(RunProcess({"true"}, work / "no-folder" / "out.txt", milliseconds(1000)), std::runtime_error);
}

// hanger starts a background sleep and prints its pid. A timeout must report -1 and kill that
// grandchild too.
TEST(ProcessRunner, TimeLimitKillsTheToolAndWhatItStarted) {
  FakeTools tools;
  tools.Add("hanger", "/bin/sleep 60 & echo $!; wait");
  TempFolder work;
  const auto started = std::chrono::steady_clock::now();
  const auto result = RunProcess({"hanger"}, work / "out.txt", milliseconds(300));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_TRUE(result.started);
  EXPECT_TRUE(result.timedOut);
  EXPECT_EQ(result.exitCode, -1);
  const pid_t sleeper = std::stoi(ReadWholeFile(work / "out.txt"));
  // The killed grandchild is reaped by init; give it a moment to disappear.
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    // The sleeper counts as gone once kill(pid, 0) fails or its /proc stat shows state Z. Polling
    // allows 200 × 25 ms, about 5 seconds.
    gone = ::kill(sleeper, 0) != 0 || ReadWholeFile("/proc/" + std::to_string(sleeper) + "/stat").find(" Z ") != std::string::npos;
    if (!gone) std::this_thread::sleep_for(milliseconds(25));
  }
  EXPECT_TRUE(gone);
}

}  // namespace
}  // namespace harlune::agent::testing
