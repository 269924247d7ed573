// The installer's program and unit change together: the systemd steps and how a failure takes
// them back (shown with a stand-in systemctl), what an interrupted run leaves and how the next run
// finishes or undoes it, also for a kill at every system call of an installation.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "deploy/AgentPayload.h"
#include "platform/system/ServiceUnit.h"
#include "tests/deploy/SetupFixture.h"

namespace harlune::testing {
namespace {

namespace fs = std::filesystem;

const char* const kOldProgram = "old agent program";
const char* const kOldUnit = "[Unit]\nDescription=old unit\n";
const std::vector<std::string> kNothing;
const std::vector<std::string> kProgramOnly{"HarluneAgent"};
const std::vector<std::string> kUnitOnly{"HlAgent.service"};

void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// A root with an install folder, a unit folder and a stand-in systemctl.
class SetupRoot {
 public:
  SetupRoot() {
    fs::create_directories(Units);
    WriteStandInSystemctl(Systemctl);
  }
  // The old installation as the installer leaves it: a program and a unit whose text differs from
  // the one the installer writes.
  void InstallOld(const std::string& unit = kOldUnit) {
    fs::create_directories(Lib);
    Write(Lib / "HarluneAgent", kOldProgram);
    Write(Units / "HlAgent.service", unit);
    fs::permissions(Lib / "HarluneAgent", fs::perms(0755));
    fs::permissions(Units / "HlAgent.service", fs::perms(0644));
  }
  std::string NewUnit() const { return platform::AgentUnitText(Lib / "HarluneAgent"); }
  bool HasOld() const {
    return ReadText(Lib / "HarluneAgent") == kOldProgram && ReadText(Units / "HlAgent.service") == kOldUnit;
  }
  bool HasNew() const {
    return ReadText(Lib / "HarluneAgent") == Payload && ReadText(Units / "HlAgent.service") == NewUnit();
  }
  bool HasNone() const { return !fs::exists(Lib / "HarluneAgent") && !fs::exists(Units / "HlAgent.service"); }
  // What is in place is as the installer leaves it: root's, one link, the folder and program 0755
  // and the unit 0644. Says what is not, else nothing.
  std::string Unsettled() const {
    std::string said;
    const auto look = [&said](const fs::path& path, mode_t mode) {
      struct stat info {};
      if (::lstat(path.c_str(), &info) != 0) return;
      const bool oneLink = S_ISDIR(info.st_mode) || info.st_nlink == 1;
      if (info.st_uid != ::geteuid() || (info.st_mode & 07777) != mode || !oneLink) {
        std::ostringstream line;
        line << path.string() << ": owner " << info.st_uid << ", mode " << std::oct << (info.st_mode & 07777) << std::dec
             << ", " << info.st_nlink << " links; ";
        said += line.str();
      }
    };
    look(Lib, 0755);
    look(Lib / "HarluneAgent", 0755);
    look(Units / "HlAgent.service", 0644);
    return said;
  }
  // Nothing but the program and the unit is left in their folders.
  bool Clean() const {
    const auto lib = Names(Lib);
    const auto units = Names(Units);
    return (lib == kNothing || lib == kProgramOnly) && (units == kNothing || units == kUnitOnly);
  }
  TSetupRun Run(const std::string& failVerb = "") const {
    WriteStandInSystemctl(Systemctl, failVerb);
    return RunSetupProgram(Root / "out", "/VERYSILENT", "022", Setup);
  }

  // The installer that runs, and the program it carries.
  fs::path Setup = kSetupProgram;
  std::string Payload = ReadText(kAgentProgram);

  TempFolder Root{"harlune-recovery"};
  fs::path Lib = Root.path() / "opt" / "lib";
  fs::path Units = Root.path() / "units";
  fs::path Systemctl = Root.path() / "systemctl";
  InstallRoot Redirected{Lib, Units, Systemctl};
};

TEST(AgentSetupSystemd, EachStepIsTakenBackWhenALaterOneFails) {
  const std::string unit = "HlAgent.service";
  const std::string reload = "daemon-reload", enable = "enable " + unit, restart = "restart " + unit;
  const std::string disable = "disable " + unit, start = "start " + unit;
  enum TBefore { Fresh, OldUnitDiffers, SameUnit };
  enum TAfter { None, Old, New, OldProgramSameUnit };
  const struct {
    const char* name;
    TBefore before;
    const char* failVerb;
    std::vector<std::string> calls;
    TAfter after;
    const char* lastLine;  // of standard error
    bool takeBackFails = false;  // the stand-in fails the same verb again while the run is taken back
  } cases[] = {
      {"first installation", Fresh, "", {reload, enable, restart}, New, nullptr},
      {"first installation whose start fails", Fresh, "restart", {reload, enable, restart, disable, reload}, None, nullptr},
      {"first installation whose enable fails", Fresh, "enable", {reload, enable, disable, reload}, None, nullptr},
      {"upgrade with a changed unit", OldUnitDiffers, "", {reload, enable, restart}, New, nullptr},
      {"upgrade with a changed unit whose start fails", OldUnitDiffers, "restart",
       {reload, enable, restart, reload, start}, Old, "HLAgentSetup: the old agent was started again"},
      {"upgrade whose reload fails", OldUnitDiffers, "daemon-reload", {reload, reload, start}, Old,
       "HLAgentSetup: the old agent was started again", true},
      {"upgrade with the same unit", SameUnit, "", {enable, restart}, New, nullptr},
      {"upgrade with the same unit whose start fails", SameUnit, "restart", {enable, restart, start},
       OldProgramSameUnit, "HLAgentSetup: the old agent was started again"},
      {"upgrade whose enable fails", OldUnitDiffers, "enable", {reload, enable, reload, start}, Old,
       "HLAgentSetup: the old agent was started again"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetupRoot root;
    if (c.before == OldUnitDiffers) root.InstallOld();
    if (c.before == SameUnit) root.InstallOld(root.NewUnit());
    const auto run = root.Run(c.failVerb);
    EXPECT_EQ(run.exitCode, *c.failVerb == '\0' ? 0 : 1) << run.errors;
    EXPECT_EQ(SystemctlCalls(root.Systemctl), c.calls);
    switch (c.after) {
      case None:
        EXPECT_TRUE(root.HasNone());
        break;
      case Old:
        EXPECT_TRUE(root.HasOld());
        break;
      case New:
        EXPECT_TRUE(root.HasNew());
        break;
      case OldProgramSameUnit:
        EXPECT_EQ(ReadText(root.Lib / "HarluneAgent"), kOldProgram);
        EXPECT_EQ(ReadText(root.Units / "HlAgent.service"), root.NewUnit());
        break;
    }
    EXPECT_TRUE(root.Clean()) << ::testing::PrintToString(Names(root.Lib)) << ::testing::PrintToString(Names(root.Units));
    if (c.lastLine != nullptr) {
      const auto lines = Lines(run.errors);
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back().rfind(c.lastLine, 0), 0U) << run.errors;
    }
    EXPECT_EQ(run.errors.find("taking the installation back") != std::string::npos, c.takeBackFails) << run.errors;
  }
}

// A unit folder that cannot be written: the old installation stays as it was, and the only lines
// are the failure and how the old agent was left; no step that was not needed is tried.
TEST(AgentSetupSystemd, AReadOnlyUnitFolderTouchesNothingElse) {
  SetupRoot root;
  root.InstallOld();
  if (::mount(root.Units.c_str(), root.Units.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "bind mounts are refused here: " << std::strerror(errno);
  }
  const bool readOnly =
      ::mount(nullptr, root.Units.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  const auto run = readOnly ? root.Run() : TSetupRun{};
  ::umount2(root.Units.c_str(), MNT_DETACH);
  if (!readOnly) GTEST_SKIP() << "a read-only bind mount is refused here";
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(Lines(run.errors),
            (std::vector<std::string>{"HLAgentSetup: Unable to write " + (root.Units / ".HlAgent.service.new").string() +
                                          ": Read-only file system",
                                      "HLAgentSetup: the old agent was started again"}));
  EXPECT_EQ(SystemctlCalls(root.Systemctl), std::vector<std::string>{"start HlAgent.service"});
  EXPECT_TRUE(root.HasOld());
  EXPECT_TRUE(root.Clean());
}

// What runs that were cut off leave: the next run finishes or undoes them and removes their
// temporary files. Its own start then fails, so that it takes its own work back and shows the
// state it found after finishing or undoing.
TEST(AgentSetupRecovery, TheNextRunFinishesOrUndoesACutOffRunAndRemovesItsLeftovers) {
  const std::string newProgram = "program of the cut off run";
  const std::string newUnit = "[Unit]\nDescription=unit of the cut off run\n";
  enum TFound { FoundOld, FoundCutOffRun, FoundNone };
  const struct {
    const char* name;
    bool hadOld;
    std::map<std::string, std::string> lib, units;  // files left, by name
    TFound found;
    std::vector<std::string> calls;
  } cases[] = {
      {"cut off while writing, temporary files of an older installer too", true,
       {{".HarluneAgent.new", newProgram}, {".HarluneAgent.old", kOldProgram}, {".HarluneAgent.journal.new", "commit\n"}},
       {{"HlAgent.service.tmp4242.0", newUnit}, {".HlAgent.service.new", newUnit}, {".HlAgent.service.old", kOldUnit}},
       FoundOld, {"daemon-reload", "enable HlAgent.service", "restart HlAgent.service", "daemon-reload",
                  "start HlAgent.service"}},
      {"cut off after its commit, nothing renamed yet", true,
       {{".HarluneAgent.new", newProgram}, {".HarluneAgent.old", kOldProgram}, {".HarluneAgent.journal", "commit\nprogram\nunit\n"}},
       {{".HlAgent.service.new", newUnit}, {".HlAgent.service.old", kOldUnit}},
       FoundCutOffRun, {"daemon-reload", "enable HlAgent.service", "restart HlAgent.service", "daemon-reload",
                        "start HlAgent.service"}},
      {"cut off between its two renames", true,
       {{"HarluneAgent", newProgram}, {".HarluneAgent.old", kOldProgram}, {".HarluneAgent.journal", "commit\nprogram\nunit\n"}},
       {{".HlAgent.service.new", newUnit}, {".HlAgent.service.old", kOldUnit}},
       FoundCutOffRun, {"daemon-reload", "enable HlAgent.service", "restart HlAgent.service", "daemon-reload",
                        "start HlAgent.service"}},
      {"cut off while taking an upgrade back", true,
       {{"HarluneAgent", newProgram}, {".HarluneAgent.old", kOldProgram}, {".HarluneAgent.journal", "undo\nprogram\nunit\n"}},
       {{"HlAgent.service", kOldUnit}},
       FoundOld, {"daemon-reload", "enable HlAgent.service", "restart HlAgent.service", "daemon-reload",
                  "start HlAgent.service"}},
      {"cut off while taking a first installation back", false,
       {{"HarluneAgent", newProgram}, {".HarluneAgent.journal", "undo\nno program\nno unit\n"}},
       {{"HlAgent.service", newUnit}},
       FoundNone, {"disable HlAgent.service", "daemon-reload", "enable HlAgent.service", "restart HlAgent.service",
                   "disable HlAgent.service", "daemon-reload"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetupRoot root;
    if (c.hadOld) root.InstallOld();
    fs::create_directories(root.Lib);
    for (const auto& [name, text] : c.lib) Write(root.Lib / name, text);
    for (const auto& [name, text] : c.units) Write(root.Units / name, text);
    const auto run = root.Run("restart");
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_EQ(SystemctlCalls(root.Systemctl), c.calls);
    switch (c.found) {
      case FoundOld:
        EXPECT_TRUE(root.HasOld());
        break;
      case FoundCutOffRun:
        EXPECT_EQ(ReadText(root.Lib / "HarluneAgent"), newProgram);
        EXPECT_EQ(ReadText(root.Units / "HlAgent.service"), newUnit);
        break;
      case FoundNone:
        EXPECT_TRUE(root.HasNone());
        break;
    }
    EXPECT_TRUE(root.Clean()) << ::testing::PrintToString(Names(root.Lib)) << ::testing::PrintToString(Names(root.Units));
  }
}

TEST(AgentSetupRecovery, AJournalThatIsNoJournalIsRefusedByName) {
  SetupRoot root;
  root.InstallOld();
  Write(root.Lib / ".HarluneAgent.journal", "something else\n");
  const auto run = root.Run();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.errors.find((root.Lib / ".HarluneAgent.journal").string()), std::string::npos) << run.errors;
  EXPECT_TRUE(root.HasOld());
  EXPECT_TRUE(SystemctlCalls(root.Systemctl).empty());
}

// The system calls of one run of the installer, by name, with how often each is made.
std::map<std::string, int> SystemCallsOfARun(const std::string& strace, const SetupRoot& root) {
  const fs::path trace = root.Root / "trace";
  platform::RunProcess({strace, "-o", trace.string(), root.Setup.string(), "/VERYSILENT"}, root.Root / "out",
                       std::chrono::seconds(120));
  std::map<std::string, int> calls;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    const auto name = line.find('(');
    if (name == std::string::npos || name == 0 ||
        line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != name) {
      continue;
    }
    ++calls[line.substr(0, name)];
  }
  return calls;
}

std::string FindStrace() {
  for (const char* path : {"/usr/bin/strace", "/bin/strace"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return {};
}

// The system calls that change files or start and wait for systemctl. A kill before any other
// call (reading, mapping memory, looking at a file) leaves the files as a kill before the next of
// these does, so only these need a kill of their own.
const std::set<std::string> kChangingCalls{
    "openat", "creat",    "write",     "pwrite64", "fsync",  "fdatasync", "fchmod", "fchmodat", "chmod",
    "fchown", "fchownat", "chown",     "lchown",   "rename", "renameat",  "renameat2", "link",  "linkat",
    "unlink", "unlinkat", "mkdir",     "mkdirat",  "rmdir",  "truncate",  "ftruncate", "copy_file_range",
    "sendfile", "close",  "clone",     "clone3",   "vfork",  "fork",      "execve", "wait4", "exit_group"};

// What is in place before the run that is killed.
enum class TBefore {
  Nothing,
  OldInstallation,
  // An old program and unit that others hold (a user's program, a hard link to a user's unit) in an
  // install folder that a run cut off before settling it left 0700.
  OldFilesOthersHold,
};

// SIGKILL before each system call that changes something, in an installation, in an upgrade
// whose unit differs and in an upgrade over files that others hold, one run for each (strace's
// fault injection, by system call and its count). At no kill point is the installation half made
// unless the journal says so; the next run then finishes or undoes it (its own start fails, so it
// returns to what it found), leaves nothing behind and everything in place root's with its modes,
// and the files that others hold keep their bytes.
class AgentSetupKill : public ::testing::TestWithParam<TBefore> {};

TEST_P(AgentSetupKill, AKillAtAnySystemCallLeavesTheOldOrTheNewInstallationWhole) {
  const TBefore before = GetParam();
  const bool upgrade = before != TBefore::Nothing;
  const std::string strace = FindStrace();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed (scripts/install-deps.sh installs it)";
  if (before == TBefore::OldFilesOthersHold && ::geteuid() != 0) GTEST_SKIP() << "giving files to another user needs root";
  // The installer stub carrying a small program, so that the many runs stay quick.
  TempFolder small{"harlune-small-setup"};
  const std::string payload = "a small agent program\n";
  std::ofstream(small / "agent") << payload;
  deploy::PackInstaller(std::string(HARLUNE_BINARY_DIR) + "/deploy/HLAgentSetupStub", small / "agent", small / "setup");
  const auto theirUnit = [](const SetupRoot& root) { return root.Root.path() / "home" / "unit"; };
  const auto arrange = [&](SetupRoot& root) {
    root.Setup = small / "setup";
    root.Payload = payload;
    if (upgrade) root.InstallOld();
    if (before != TBefore::OldFilesOthersHold) return;
    fs::create_directories(root.Root.path() / "home");
    fs::rename(root.Units / "HlAgent.service", theirUnit(root));
    fs::create_hard_link(theirUnit(root), root.Units / "HlAgent.service");
    ASSERT_EQ(::chown(theirUnit(root).c_str(), kOrdinaryUser, kOrdinaryUser), 0);
    ASSERT_EQ(::chown((root.Lib / "HarluneAgent").c_str(), kOrdinaryUser, kOrdinaryUser), 0);
    fs::permissions(root.Lib, fs::perms::owner_all);
  };
  std::map<std::string, int> calls;
  {
    SetupRoot root;
    arrange(root);
    calls = SystemCallsOfARun(strace, root);
    ASSERT_TRUE(root.HasNew()) << "the traced run did not install";
    ASSERT_GT(calls["rename"], 0);
  }
  int killPoints = 0, withJournal = 0;
  for (const auto& [name, count] : calls) {
    if (kChangingCalls.count(name) == 0) continue;
    // The first execve is the one strace starts the installer with, before it traces it.
    for (int nth = name == "execve" ? 2 : 1; nth <= count; ++nth) {
      SCOPED_TRACE(name + " #" + std::to_string(nth));
      SetupRoot root;
      arrange(root);
      const auto killed = platform::RunProcess(
          {strace, "-o", "/dev/null", "-e", "inject=" + name + ":signal=KILL:when=" + std::to_string(nth),
           root.Setup.string(), "/VERYSILENT"},
          root.Root / "out", std::chrono::seconds(120));
      EXPECT_NE(killed.exitCode, 0) << "the run was not killed";
      ++killPoints;
      const auto whole = [&] { return root.HasNew() || (upgrade ? root.HasOld() : root.HasNone()); };
      if (fs::exists(root.Lib / ".HarluneAgent.journal")) {
        ++withJournal;
      } else {
        EXPECT_TRUE(whole()) << "half installed without a journal";
        // Nothing to finish, undo or settle.
        if (root.Clean() && (upgrade ? root.HasOld() : root.HasNone()) && root.Unsettled().empty()) continue;
      }
      const auto next = root.Run("restart");
      EXPECT_EQ(next.exitCode, 1) << next.errors;
      EXPECT_TRUE(whole()) << next.errors;
      EXPECT_TRUE(root.Clean()) << ::testing::PrintToString(Names(root.Lib)) << ::testing::PrintToString(Names(root.Units));
      EXPECT_EQ(root.Unsettled(), "");
      if (before == TBefore::OldFilesOthersHold) {
        EXPECT_EQ(ReadText(theirUnit(root)), kOldUnit);
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GT(withJournal, 0);
  std::cout << killPoints << " kill points, " << withJournal << " of them left a journal for the next run\n";
}

INSTANTIATE_TEST_SUITE_P(FirstInstallationAndUpgrade, AgentSetupKill,
                         ::testing::Values(TBefore::Nothing, TBefore::OldInstallation, TBefore::OldFilesOthersHold),
                         [](const auto& info) {
                           switch (info.param) {
                             case TBefore::Nothing: return "FirstInstallation";
                             case TBefore::OldInstallation: return "Upgrade";
                             case TBefore::OldFilesOthersHold: return "UpgradeOverFilesOthersHold";
                           }
                           return "";
                         });

}  // namespace
}  // namespace harlune::testing
