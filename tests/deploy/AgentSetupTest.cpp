#include <gtest/gtest.h>

#include <cstdlib>

#include "deploy/AgentPayload.h"
#include "platform/system/ProcessRunner.h"
#include "tests/deploy/FakeProgram.h"
#include "tests/fixtures/TempFolder.h"

namespace harlune::deploy {
namespace {

using harlune::testing::ReadText;

const std::string kSetup = std::string(HARLUNE_BINARY_DIR) + "/console/ui/HLAgentSetup.exe";
const std::string kAgent = std::string(HARLUNE_BINARY_DIR) + "/agent/HarluneAgent";

TEST(AgentPayload, RoundTripsAndRefusesFilesWithoutOne) {
  harlune::testing::TempFolder folder{"harlune-pack"};
  std::ofstream(folder / "stub") << "stub-bytes";
  std::ofstream(folder / "agent") << "agent-bytes";
  PackInstaller(folder / "stub", folder / "agent", folder / "packed");
  EXPECT_EQ(ReadPayload(folder / "packed"), "agent-bytes");
  EXPECT_THROW(ReadPayload(folder / "stub"), std::runtime_error);
  EXPECT_THROW(ReadPayload(folder / "missing"), std::runtime_error);
}

// The built installer in a temporary root: program folder and unit folder are both redirected,
// so the machine's own services stay untouched.
TEST(AgentSetupProgram, VerySilentInstallsAndUpgradesTheCarriedAgent) {
  harlune::testing::TempFolder root{"harlune-setup"};
  ::setenv("HARLUNE_INSTALL_DIR", (root / "lib").c_str(), 1);
  ::setenv("HARLUNE_UNIT_DIR", (root / "units").c_str(), 1);
  std::filesystem::create_directories(root / "units");
  for (int run = 0; run < 2; ++run) {  // the second run is an upgrade over the first
    const auto result = platform::RunProcess({kSetup, "/VERYSILENT"}, root / "out", std::chrono::seconds(120));
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0) << "run " << run;
    EXPECT_EQ(ReadText(root / "out"), "");
  }
  EXPECT_EQ(ReadText(root.path() / "lib" / "HarluneAgent"), ReadText(kAgent));
  EXPECT_NE(ReadText(root.path() / "units" / "HlAgent.service").find((root.path() / "lib" / "HarluneAgent").string()),
            std::string::npos);
  EXPECT_EQ(platform::RunProcess({kSetup, "/BOGUS"}, root / "out", std::chrono::seconds(60)).exitCode, 2);
  ::unsetenv("HARLUNE_INSTALL_DIR");
  ::unsetenv("HARLUNE_UNIT_DIR");
}

TEST(AgentSetupProgram, UnwritableFolderFailsWithNonZeroExit) {
  harlune::testing::TempFolder root{"harlune-setup"};
  std::ofstream(root / "file") << "x";
  ::setenv("HARLUNE_INSTALL_DIR", (root / "file" / "lib").c_str(), 1);
  ::setenv("HARLUNE_UNIT_DIR", root.path().c_str(), 1);
  EXPECT_EQ(platform::RunProcess({kSetup, "/VERYSILENT"}, root / "out", std::chrono::seconds(60)).exitCode, 1);
  ::unsetenv("HARLUNE_INSTALL_DIR");
  ::unsetenv("HARLUNE_UNIT_DIR");
}

}  // namespace
}  // namespace harlune::deploy
