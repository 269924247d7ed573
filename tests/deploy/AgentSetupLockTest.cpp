// Runs of the installer on one PC never overlap: the second run waits for the lock that the first
// holds, then installs; one whose lock is not let go in time, or whose lock file is not root's
// own, fails having changed nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <optional>
#include <sstream>
#include <thread>

#include "deploy/AgentInstaller.h"
#include "deploy/InstallLock.h"
#include "platform/system/ServiceUnit.h"
#include "tests/deploy/SetupFixture.h"

namespace harlune::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const kOldProgram = "old agent program";

// An old installation in a temporary root and a stand-in systemctl that records its calls and
// takes a while, as systemd does, so that two runs started together overlap.
class TwoRunsRoot {
 public:
  TwoRunsRoot() {
    fs::create_directories(Lib);
    fs::create_directories(Units);
    std::ofstream(Lib / "HarluneAgent") << kOldProgram;
    std::ofstream(Units / "HlAgent.service") << "[Unit]\nDescription=old unit\n";
    fs::permissions(Lib / "HarluneAgent", fs::perms(0755));
    fs::permissions(Units / "HlAgent.service", fs::perms(0644));
    std::ofstream script(Systemctl);
    script << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << Systemctl.string() << ".calls'\nsleep 0.3\n";
    script.close();
    fs::permissions(Systemctl, fs::perms::owner_all);
  }
  TempFolder Root{"harlune-two-runs"};
  fs::path Lib = Root.path() / "lib";
  fs::path Units = Root.path() / "units";
  fs::path Systemctl = Root.path() / "systemctl";
  InstallRoot Redirected{Lib, Units, Systemctl};
};

TEST(AgentSetupLock, TwoRunsStartedTogetherInstallOneAfterTheOther) {
  const std::string agent = ReadText(kAgentProgram);
  for (int trial = 0; trial < 3; ++trial) {
    SCOPED_TRACE(trial);
    TwoRunsRoot root;
    TSetupRun runs[2];
    std::thread second([&] { runs[1] = RunSetupProgram(root.Root / "out2"); });
    runs[0] = RunSetupProgram(root.Root / "out1");
    second.join();
    for (const auto& run : runs) EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(ReadText(root.Lib / "HarluneAgent"), agent);
    EXPECT_EQ(ReadText(root.Units / "HlAgent.service"), platform::AgentUnitText(root.Lib / "HarluneAgent"));
    EXPECT_EQ(Names(root.Lib), std::vector<std::string>{"HarluneAgent"});
    EXPECT_EQ(Names(root.Units), std::vector<std::string>{"HlAgent.service"});
    // The first run changes the unit and restarts the service; only then does the second one
    // start, and finds the unit it would write.
    const std::string unit = platform::kServiceUnitName;
    EXPECT_EQ(SystemctlCalls(root.Systemctl), (std::vector<std::string>{"daemon-reload", "enable " + unit,
                                                                         "restart " + unit, "enable " + unit,
                                                                         "restart " + unit}));
  }
}

// While another run holds the lock, a run writes nothing and says that it waits; once the lock is
// let go it installs.
TEST(AgentSetupLock, ARunWaitsWithoutWritingUntilTheLockIsLetGo) {
  TwoRunsRoot root;
  std::ostringstream said;
  std::optional<deploy::TInstallLock> held;
  held.emplace(deploy::InstallLockFile(root.Lib, root.Units), 0ms, said);
  const auto before = Names(root.Lib);
  platform::ProcessResult run;
  // Not silent: it says that it waits.
  std::thread waiting([&] { run = platform::RunProcessKeepingErrors({kSetupProgram}, std::nullopt, root.Root / "out", 120s); });
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (ReadText(root.Root / "out").find("Waiting for another run of the installer to end") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_NE(ReadText(root.Root / "out").find("Waiting for another run of the installer to end"), std::string::npos);
  EXPECT_EQ(Names(root.Lib), before);
  EXPECT_TRUE(SystemctlCalls(root.Systemctl).empty());
  held.reset();
  waiting.join();
  EXPECT_EQ(run.exitCode, 0) << run.errorOutput;
  EXPECT_EQ(ReadText(root.Lib / "HarluneAgent"), ReadText(kAgentProgram));
  // Each run takes its lock file away when it ends.
  EXPECT_FALSE(fs::exists(deploy::InstallLockFile(root.Lib, root.Units)));
  EXPECT_EQ(deploy::InstallLockFile(deploy::kDefaultInstallFolder, platform::kDefaultUnitFolder),
            ::geteuid() == 0 ? fs::path(deploy::kInstallLockFile) : deploy::InstallLockFile(deploy::kDefaultInstallFolder, platform::kDefaultUnitFolder));
}

TEST(AgentSetupLock, ALockNotLetGoInTimeFailsWithAMessage) {
  TempFolder folder{"harlune-lock"};
  const fs::path file = folder / "setup.lock";
  std::ostringstream out;
  const deploy::TInstallLock first(file, 0ms, out);
  try {
    const deploy::TInstallLock second(file, 1s, out);
    ADD_FAILURE() << "the second lock was taken";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()).rfind("Another run of the installer on this PC did not end within 1 s (it holds " +
                                                  file.string() + "): nothing was changed",
                                              0),
              0U)
        << error.what();
  }
  EXPECT_EQ(out.str(), "Waiting for another run of the installer to end\n");
}

// A lock file that someone else could have laid: a link, a file with a second name, another
// user's file, a folder that others may write to.
TEST(AgentSetupLock, ALockFileThatIsNotRootsOwnIsRefused) {
  const struct {
    const char* name;
    void (*arrange)(const fs::path& folder, const fs::path& file);
    const char* says;
  } cases[] = {
      {"link", [](const fs::path& folder, const fs::path& file) {
         std::ofstream(folder / "target") << "";
         fs::create_symlink(folder / "target", file);
       }, "Unable to open the lock file"},
      {"second name", [](const fs::path& folder, const fs::path& file) {
         std::ofstream(folder / "other") << "";
         fs::create_hard_link(folder / "other", file);
       }, "is not a plain file of this user's with one link"},
      {"another user's file", [](const fs::path&, const fs::path& file) {
         std::ofstream(file) << "";
         ASSERT_EQ(::chown(file.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
       }, "is not a plain file of this user's with one link"},
      {"folder others may write to", [](const fs::path& folder, const fs::path&) {
         fs::permissions(folder, fs::perms(0777));
       }, "may be written by its group or by other users"},
  };
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to another user needs root";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder{"harlune-lock"};
    const fs::path file = folder / "setup.lock";
    c.arrange(folder.path(), file);
    std::ostringstream out;
    try {
      const deploy::TInstallLock lock(file, 0ms, out);
      ADD_FAILURE() << "taken";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace harlune::testing
