#include <gtest/gtest.h>

#include "platform/system/ProcessRunner.h"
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

TEST(ProcessInput, ToolThatEndsWithoutReadingDoesNotHurtTheCaller) {
  harlune::testing::TempFolder folder{"harlune-input"};
  for (int i = 0; i < 20; ++i) {
    const auto result =
        RunProcessWithInput({"/bin/true"}, std::string(kMaxStdinText, 'x'), folder / "out", std::chrono::seconds(60));
    EXPECT_EQ(result.exitCode, 0);
  }
}

}  // namespace
}  // namespace harlune::platform
