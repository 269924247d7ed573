/*
 * Runs the built installer against temporary folders in place of the machine's own, chosen by
 * environment variables or by InstallRoot. It checks that the payload packs and reads back, that a
 * silent run installs and then upgrades, that a failed run leaves the earlier installation
 * untouched, and that modes hold whatever the umask. SmallDisk fills the disk for one case.
 * RunSetup keeps standard error in out.err for the checks that follow. Tests skip when this
 * machine refuses mounts.
 */
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "deploy/AgentPayload.h"
#include "platform/system/ProcessRunner.h"
#include "tests/deploy/SetupFixture.h"
#include "tests/fixtures/TempFolder.h"

namespace harlune::deploy {
namespace {

using harlune::testing::InstallRoot;
using harlune::testing::Names;
using harlune::testing::ReadText;
using harlune::testing::RunSetupProgram;

const std::string kSetup = harlune::testing::kSetupProgram;
const std::string kAgent = harlune::testing::kAgentProgram;

// ReadPayload gets back the agent bytes that PackInstaller packed with the stub. It throws for a
// file that carries no payload, such as the bare stub, and for a file that does not exist.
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
  // The second run finds the first run's program and unit, so it takes the upgrade path, and
  // /VERYSILENT must leave the output empty both times.
  for (int run = 0; run < 2; ++run) {  // the second run is an upgrade over the first
    const auto result = platform::RunProcess({kSetup, "/VERYSILENT"}, root / "out", std::chrono::seconds(120));
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0) << "run " << run;
    EXPECT_EQ(ReadText(root / "out"), "");
  }
  EXPECT_EQ(ReadText(root.path() / "lib" / "HarluneAgent"), ReadText(kAgent));
  EXPECT_NE(ReadText(root.path() / "units" / "HlAgent.service").find((root.path() / "lib" / "HarluneAgent").string()),
            std::string::npos);
  // An unknown switch exits with 2, apart from the 1 that a failed installation gives.
  EXPECT_EQ(platform::RunProcess({kSetup, "/BOGUS"}, root / "out", std::chrono::seconds(60)).exitCode, 2);
  ::unsetenv("HARLUNE_INSTALL_DIR");
  ::unsetenv("HARLUNE_UNIT_DIR");
}

// A small tmpfs mounted on a folder for the time of one test.
class SmallDisk {
 public:
  // A 4 MB tmpfs is too small for the agent program. The errno text is taken right after mount, so
  // a skip can say why. Copying is deleted, so only one destructor unmounts.
  explicit SmallDisk(const std::filesystem::path& folder) : Folder(folder) {
    std::filesystem::create_directories(folder);
    Mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=4m,mode=0755") == 0;
    if (!Mounted) Refusal = std::strerror(errno);
  }
  ~SmallDisk() {
    if (Mounted) ::umount2(Folder.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  std::filesystem::path Folder;
  bool Mounted = false;
  std::string Refusal;
};

// Runs the installer under the given umask and saves its standard error in out.err, where the
// tests read the error line.
int RunSetup(const harlune::testing::TempFolder& root, const std::string& umask = "022") {
  const auto run = RunSetupProgram(root / "out", "/VERYSILENT", umask);
  std::ofstream(root / "out.err") << run.errors;
  return run.exitCode;
}

const char* const kOldProgram = "old agent program";
const char* const kOldUnit = "[Unit]\nDescription=old unit\n";

// A failed installation leaves the old one exactly as it was, and nothing of its own: no
// temporary program, no unit, no folder it made.
TEST(AgentSetupProgram, AFailureLeavesTheOldInstallationAsItWas) {
  const struct {
    const char* name;
    bool fullDisk;
  } cases[] = {
      {"unit folder that cannot be written", false},
      {"install folder on a full disk", true},
  };
  for (const auto& c : cases) {
    for (const bool upgrade : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (upgrade ? ", upgrade" : ", first installation"));
      harlune::testing::TempFolder root{"harlune-setup"};
      const auto lib = root.path() / "opt" / "lib";
      // In the first case the unit folder's path is a plain file, so nothing can be written there.
      // In the second, lib is itself the tmpfs mount point.
      const auto units = c.fullDisk ? root.path() / "units" : root.path() / "file";
      std::optional<SmallDisk> disk;
      if (c.fullDisk) {
        disk.emplace(lib);
        // GTEST_SKIP returns from the whole test, so the cases after this one are not run either.
        if (!disk->Mounted) GTEST_SKIP() << "mounting a small tmpfs was refused: " << disk->Refusal;
        std::filesystem::create_directories(units);
      } else {
        std::ofstream(units) << "a file, no folder";
      }
      if (upgrade) {
        std::filesystem::create_directories(lib);
        std::ofstream(lib / "HarluneAgent") << kOldProgram;
        if (c.fullDisk) std::ofstream(units / "HlAgent.service") << kOldUnit;
      }
      const InstallRoot redirected(lib, units);
      EXPECT_EQ(RunSetup(root), 1);
      EXPECT_EQ(ReadText(root / "out.err").rfind("HLAgentSetup: Unable to ", 0), 0U) << ReadText(root / "out.err");
      // A first installation that fails must remove the opt folder it made. On the full disk, lib
      // is the mount point, so it stays and must be empty.
      if (upgrade || c.fullDisk) {
        EXPECT_EQ(Names(lib), upgrade ? std::vector<std::string>{"HarluneAgent"} : std::vector<std::string>{});
      } else {
        EXPECT_FALSE(std::filesystem::exists(root / "opt"));
      }
      if (upgrade) {
        EXPECT_EQ(ReadText(lib / "HarluneAgent"), kOldProgram);
      }
      if (c.fullDisk) {
        EXPECT_EQ(Names(units), upgrade ? std::vector<std::string>{"HlAgent.service"} : std::vector<std::string>{});
        if (upgrade) {
          EXPECT_EQ(ReadText(units / "HlAgent.service"), kOldUnit);
        }
      }
    }
  }
}

// An install folder that an earlier installation left open to everyone is refused (see
// AgentSetupTrust).
TEST(AgentSetupProgram, FoldersAndProgramBelongToRootWithMode0755WhateverTheUmask) {
  {
    harlune::testing::TempFolder root{"harlune-setup"};
    std::filesystem::create_directories(root / "units");
    const InstallRoot redirected(root / "opt" / "lib", root / "units");
    // Under umask 000, modes left to the default would come out 0777 or 0666, so these
    // expectations show that the installer sets each mode itself.
    ASSERT_EQ(RunSetup(root, "000"), 0);
    const struct {
      std::filesystem::path path;
      mode_t mode;
    } expected[] = {
        {root / "opt", 0755},
        {root / "opt" / "lib", 0755},
        {root / "opt" / "lib" / "HarluneAgent", 0755},
        {root / "units" / "HlAgent.service", 0644},
    };
    for (const auto& e : expected) {
      struct stat info {};
      ASSERT_EQ(::stat(e.path.c_str(), &info), 0) << e.path;
      EXPECT_EQ(info.st_mode & 07777, e.mode) << e.path;
      if (::geteuid() == 0) {
        EXPECT_EQ(info.st_uid, 0U) << e.path;
      }
    }
    EXPECT_EQ(Names(root / "opt" / "lib"), std::vector<std::string>{"HarluneAgent"});
  }
}

}  // namespace
}  // namespace harlune::deploy
