/*
 * Runs real programs through RunProcessWithInput and RunProcessKeepingErrors to check how text
 * reaches a child's standard input and how its standard error is kept. Input longer than
 * kMaxStdinText throws, and a child that never reads its input still ends normally.
 * RunProcessKeepingErrors keeps only the last kMaxErrorOutput bytes of standard error, while
 * RunProcessWithInput keeps none of it. LastToolErrorLines then cuts that text down to the lines a
 * log shows.
 */
#include <gtest/gtest.h>

#include "platform/system/ProcessRunner.h"
#include "platform/system/ToolErrorLines.h"
#include "tests/deploy/FakeProgram.h"
#include "tests/fixtures/TempFolder.h"

namespace harlune::platform {
namespace {

TEST(ProcessInput, TextReachesStandardInputAndATooLongOneIsRefused) {
  harlune::testing::TempFolder folder{"harlune-input"};
  const auto result = RunProcessWithInput({"/bin/cat"}, std::string("line one\n"), folder / "out", std::chrono::seconds(60));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(harlune::testing::ReadText(folder / "out"), "line one\n");
  EXPECT_THROW(RunProcessWithInput({"/bin/cat"}, std::string(kMaxStdinText + 1, 'x'), folder / "out",
                                   std::chrono::seconds(60)),
               std::runtime_error);
}

// Twenty runs of a program that exits at once, each given a full-size input, all end with code 0,
// so a write into a pipe nobody reads does not end or stall the caller.
TEST(ProcessInput, ToolThatEndsWithoutReadingDoesNotHurtTheCaller) {
  harlune::testing::TempFolder folder{"harlune-input"};
  for (int i = 0; i < 20; ++i) {
    const auto result =
        RunProcessWithInput({"/bin/true"}, std::string(kMaxStdinText, 'x'), folder / "out", std::chrono::seconds(60));
    EXPECT_EQ(result.exitCode, 0);
  }
}

// A tool that writes without end costs no more than the kept end of its standard error; a child it
// leaves behind holding the pipe open does not keep the caller waiting.
TEST(ProcessErrors, OnlyTheEndOfStandardErrorIsKept) {
  // The second case writes a million x's and then "last\n"; the kept tail is exactly
  // kMaxErrorOutput bytes, of which the final five are "last\n".
  harlune::testing::TempFolder folder{"harlune-errors"};
  const struct {
    const char* script;
    std::string kept;
  } cases[] = {
      {"echo first >&2; echo second >&2; exit 3", "first\nsecond\n"},
      {"head -c 1000000 /dev/zero | tr '\\0' x >&2; echo last >&2", std::string(kMaxErrorOutput - 5, 'x') + "last\n"},
      {"echo before >&2; (sleep 20 &) ; exit 0", "before\n"},
  };
  for (const auto& c : cases) {
    const auto result = RunProcessKeepingErrors({"/bin/sh", "-c", c.script}, std::nullopt, folder / "out",
                                                std::chrono::seconds(60));
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.timedOut) << c.script;
    EXPECT_EQ(result.errorOutput, c.kept) << c.script;
  }
  // A tool that writes without pause still meets its time limit.
  const auto endlessErrors = RunProcessKeepingErrors({"/bin/sh", "-c", "yes endless >&2"}, std::nullopt, folder / "out",
                                                    std::chrono::seconds(1));
  EXPECT_TRUE(endlessErrors.timedOut);
  // A run that is cut off by its time limit still keeps a full kMaxErrorOutput tail.
  EXPECT_EQ(endlessErrors.errorOutput.size(), kMaxErrorOutput);
  EXPECT_EQ(RunProcessWithInput({"/bin/sh", "-c", "echo x >&2"}, std::nullopt, folder / "out", std::chrono::seconds(60))
                .errorOutput,
            "");
}

TEST(ProcessErrors, ToolLinesAreTheLastOnesEachFitForALogLine) {
  const struct {
    std::string output;
    std::size_t count;
    std::vector<std::string> lines;
  } cases[] = {
      {"one\r\ntwo\r\n\r\n  \nthree", 2, {"two", "three"}},
      {"bell\a and \x1b[31mcolour\n", 5, {"bell? and ?[31mcolour"}},
      {std::string(300, 'y') + "\n", 1, {std::string(kMaxToolErrorLine, 'y')}},
      {"", 3, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(LastToolErrorLines(c.output, c.count), c.lines) << c.output;
}

}  // namespace
}  // namespace harlune::platform
