// The installer writes a program that runs as root: it refuses every folder and link on the way
// to the program and the unit that someone else than root could change, and writes nothing then;
// a program or unit in place that someone else could change is replaced by root's own file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <ostream>

#include "platform/system/ServiceUnit.h"
#include "tests/deploy/SetupFixture.h"

namespace harlune::testing {
namespace {

namespace fs = std::filesystem;

// One entry of a tree: owner, mode, link count and what it holds (the bytes of a small file, the
// size and a digest of a large one, the target of a link).
struct TEntry {
  uid_t owner = 0;
  mode_t mode = 0;
  nlink_t links = 0;
  std::string content;
  bool operator==(const TEntry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TEntry& entry) {
  char octal[8];
  std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(entry.mode));
  return out << entry.owner << " " << octal << " " << entry.links << " " << entry.content;
}

std::string Content(const std::string& bytes) {
  if (bytes.size() <= 512) return "[" + bytes + "]";
  return std::to_string(bytes.size()) + " bytes #" + std::to_string(std::hash<std::string>{}(bytes));
}

// Every path under root (relative to it) with its entry, to compare a tree before and after a run.
std::map<std::string, TEntry> Tree(const fs::path& root) {
  std::map<std::string, TEntry> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    const std::string content = S_ISDIR(info.st_mode)   ? "folder"
                                : S_ISLNK(info.st_mode) ? "-> " + fs::read_symlink(entry.path()).string()
                                                        : Content(ReadText(entry.path()));
    tree[fs::relative(entry.path(), root).string()] = {info.st_uid, info.st_mode & 07777, info.st_nlink, content};
  }
  return tree;
}

void Own(const fs::path& path, uid_t user) { ASSERT_EQ(::lchown(path.c_str(), user, user), 0) << path; }
void Mode(const fs::path& path, mode_t mode) { ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path; }
void Write(const fs::path& file, const std::string& text, mode_t mode, uid_t owner = 0) {
  std::ofstream(file, std::ios::binary) << text;
  Mode(file, mode);
  Own(file, owner);
}

TEST(AgentSetupTrust, FoldersAndLinksOthersCouldChangeAreRefusedByNameAndNothingIsWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving folders to another user needs root";
  const struct {
    const char* name;
    std::function<void(const fs::path& root)> arrange;  // root holds opt/ and units/
    const char* named;  // what the refusal names, under root
    const char* kind = "the folder ";  // how the refusal names it
  } cases[] = {
      {"install folder of an ordinary user",
       [](const fs::path& root) {
         fs::create_directories(root / "opt" / "lib");
         Own(root / "opt" / "lib", kOrdinaryUser);
       },
       "opt/lib"},
      {"folder above the install folder of an ordinary user",
       [](const fs::path& root) {
         fs::create_directories(root / "opt");
         Own(root / "opt", kOrdinaryUser);
       },
       "opt"},
      {"install folder of an ordinary user closed to all others",
       [](const fs::path& root) {
         fs::create_directories(root / "opt" / "lib");
         Mode(root / "opt" / "lib", 0700);
         Own(root / "opt" / "lib", kOrdinaryUser);
       },
       "opt/lib"},
      {"install folder writable by its group",
       [](const fs::path& root) {
         fs::create_directories(root / "opt" / "lib");
         Mode(root / "opt" / "lib", 0775);
       },
       "opt/lib"},
      {"install folder left open to all by an earlier installation",
       [](const fs::path& root) {
         fs::create_directories(root / "opt" / "lib");
         Mode(root / "opt" / "lib", 0777);
       },
       "opt/lib"},
      {"install folder shared by all like /tmp (sticky)",
       [](const fs::path& root) {
         fs::create_directories(root / "opt" / "lib");
         Mode(root / "opt" / "lib", 01777);
       },
       "opt/lib"},
      {"folder above open to all without the sticky bit",
       [](const fs::path& root) {
         fs::create_directories(root / "opt");
         Mode(root / "opt", 0777);
       },
       "opt"},
      {"sticky folder above that belongs to an ordinary user",
       [](const fs::path& root) {
         fs::create_directories(root / "opt");
         Mode(root / "opt", 01777);
         Own(root / "opt", kOrdinaryUser);
       },
       "opt"},
      {"unit folder of an ordinary user", [](const fs::path& root) { Own(root / "units", kOrdinaryUser); }, "units"},
      {"folder above the unit folder writable by others",
       [](const fs::path& root) {
         fs::create_directories(root / "etc" / "units");
         Mode(root / "etc", 0757);
         ::setenv("HARLUNE_UNIT_DIR", (root / "etc" / "units").c_str(), 1);
       },
       "etc"},
      {"install folder a link to a folder of an ordinary user",
       [](const fs::path& root) {
         fs::create_directories(root / "theirs");
         Own(root / "theirs", kOrdinaryUser);
         fs::create_directories(root / "opt");
         fs::create_directory_symlink(root / "theirs", root / "opt" / "lib");
       },
       "theirs"},
      // The user could repoint the link to a program of their own: the unit names the path as given.
      {"install folder given through a link of root's inside a folder of an ordinary user",
       [](const fs::path& root) {
         fs::create_directories(root / "home" / "u" / "t");
         Own(root / "home" / "u", kOrdinaryUser);
         Own(root / "home" / "u" / "t", kOrdinaryUser);
         fs::create_directories(root / "usr" / "local" / "lib");
         fs::create_directory_symlink(root / "usr" / "local" / "lib", root / "home" / "u" / "t" / "link");
         ::setenv("HARLUNE_INSTALL_DIR", (root / "home" / "u" / "t" / "link" / "harlune").c_str(), 1);
       },
       "home/u"},
      {"unit folder given through a link of root's inside a folder of an ordinary user",
       [](const fs::path& root) {
         fs::create_directories(root / "home" / "u");
         Own(root / "home" / "u", kOrdinaryUser);
         fs::create_directory_symlink(root / "units", root / "home" / "u" / "units");
         ::setenv("HARLUNE_UNIT_DIR", (root / "home" / "u" / "units").c_str(), 1);
       },
       "home/u"},
      {"link of an ordinary user in a sticky folder of root's",
       [](const fs::path& root) {
         fs::create_directories(root / "shared");
         Mode(root / "shared", 01777);
         fs::create_directories(root / "usr" / "lib");
         fs::create_directory_symlink(root / "usr" / "lib", root / "shared" / "lib");
         Own(root / "shared" / "lib", kOrdinaryUser);
         ::setenv("HARLUNE_INSTALL_DIR", (root / "shared" / "lib" / "harlune").c_str(), 1);
       },
       "shared/lib", "the link "},
      {"relative link of root's whose target leads through a folder of an ordinary user",
       [](const fs::path& root) {
         fs::create_directories(root / "home" / "u" / "lib");
         Own(root / "home" / "u", kOrdinaryUser);
         fs::create_directories(root / "opt");
         fs::create_directory_symlink("../home/./u/lib", root / "opt" / "lib");
       },
       "home/u"},
      {"program that is a symbolic link",
       [](const fs::path& root) {
         fs::create_directories(root / "opt" / "lib");
         fs::create_symlink(root / "elsewhere", root / "opt" / "lib" / "HarluneAgent");
       },
       "opt/lib/HarluneAgent", "Refused: "},
      {"unit that is a symbolic link (a masked unit)",
       [](const fs::path& root) { fs::create_symlink("/dev/null", root / "units" / "HlAgent.service"); },
       "units/HlAgent.service", "Refused: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder root{"harlune-trust"};
    fs::create_directories(root / "units");
    const InstallRoot redirected(root / "opt" / "lib", root / "units");
    c.arrange(root.path());
    const auto before = Tree(root.path());
    for (const char* argument : {"/VERYSILENT", "/CHECK"}) {
      const auto run = RunSetupProgram(root.path().parent_path() / (root.path().filename().string() + ".out"), argument);
      EXPECT_EQ(run.exitCode, 1) << argument;
      const std::string named = (root.path() / c.named).string();
      EXPECT_NE(run.errors.find(c.kind + named + " "), std::string::npos) << run.errors;
      EXPECT_EQ(Tree(root.path()), before) << argument;
    }
    fs::remove(root.path().parent_path() / (root.path().filename().string() + ".out"));
  }
}

// A program or unit in place that someone else owns, may write or holds a link to (the unit
// systemd runs as root), or that has another mode, is never kept, also when its text is the new
// one: it is replaced by root's own file (the user's file keeps its bytes). The install folder
// gets its mode back. The check sees nothing to refuse and settles nothing.
TEST(AgentSetupTrust, FilesInPlaceThatOthersCouldChangeAreReplacedAndModesSettled) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to another user needs root";
  const std::string theirProgram = "#!/bin/sh\necho their program\n";
  const struct {
    const char* name;
    std::function<void(const fs::path& root, const std::string& newUnit)> arrange;  // home/ is the user's
    bool reload;  // the unit is replaced, so systemd reads it again
  } cases[] = {
      {"unit of an ordinary user with the new unit's text",
       [](const fs::path& root, const std::string& unit) {
         Write(root / "units" / "HlAgent.service", unit, 0644, kOrdinaryUser);
       },
       true},
      {"unit of root's open to all with the new unit's text",
       [](const fs::path& root, const std::string& unit) { Write(root / "units" / "HlAgent.service", unit, 0666); },
       true},
      {"unit a hard link to a file of an ordinary user with the new unit's text",
       [](const fs::path& root, const std::string& unit) {
         Write(root / "home" / "unit", unit, 0644, kOrdinaryUser);
         fs::create_hard_link(root / "home" / "unit", root / "units" / "HlAgent.service");
       },
       true},
      {"unit of root's with another mode",
       [](const fs::path& root, const std::string& unit) { Write(root / "units" / "HlAgent.service", unit, 0600); },
       true},
      {"program of an ordinary user",
       [&](const fs::path& root, const std::string& unit) {
         Write(root / "units" / "HlAgent.service", unit, 0644);
         fs::create_directories(root / "opt" / "lib");
         Write(root / "opt" / "lib" / "HarluneAgent", theirProgram, 0755, kOrdinaryUser);
       },
       false},
      {"program of root's writable by its group",
       [&](const fs::path& root, const std::string& unit) {
         Write(root / "units" / "HlAgent.service", unit, 0644);
         fs::create_directories(root / "opt" / "lib");
         Write(root / "opt" / "lib" / "HarluneAgent", theirProgram, 0775);
       },
       false},
      {"program a hard link to a file of an ordinary user",
       [&](const fs::path& root, const std::string& unit) {
         Write(root / "units" / "HlAgent.service", unit, 0644);
         fs::create_directories(root / "opt" / "lib");
         Write(root / "home" / "program", theirProgram, 0755, kOrdinaryUser);
         fs::create_hard_link(root / "home" / "program", root / "opt" / "lib" / "HarluneAgent");
       },
       false},
      {"program of root's with another mode",
       [&](const fs::path& root, const std::string& unit) {
         Write(root / "units" / "HlAgent.service", unit, 0644);
         fs::create_directories(root / "opt" / "lib");
         Write(root / "opt" / "lib" / "HarluneAgent", theirProgram, 0700);
       },
       false},
      {"install folder of root's left 0700 by a run cut off before it was settled",
       [](const fs::path& root, const std::string&) {
         fs::create_directories(root / "opt" / "lib");
         Mode(root / "opt" / "lib", 0700);
       },
       true},
  };
  TempFolder tools{"harlune-trust-tools"};
  const fs::path systemctl = tools / "systemctl";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder root{"harlune-trust"};
    fs::create_directories(root / "units");
    fs::create_directories(root / "home");
    Own(root / "home", kOrdinaryUser);
    const InstallRoot redirected(root / "opt" / "lib", root / "units", systemctl);
    const std::string newUnit = platform::AgentUnitText(root / "opt" / "lib" / "HarluneAgent");
    c.arrange(root.path(), newUnit);
    const auto before = Tree(root.path());

    WriteStandInSystemctl(systemctl);
    const auto check = RunSetupProgram(tools / "out", "/CHECK");
    EXPECT_EQ(check.exitCode, 0) << check.errors;
    EXPECT_EQ(Tree(root.path()), before) << "/CHECK";
    EXPECT_TRUE(SystemctlCalls(systemctl).empty());

    const auto run = RunSetupProgram(tools / "out");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    auto expected = before;
    for (auto& [path, entry] : expected) {  // the user's files keep owner, mode and bytes; our links to them are gone
      if (path.rfind("home/", 0) == 0) entry.links = 1;
    }
    expected["opt"] = {0, 0755, 3, "folder"};
    expected["opt/lib"] = {0, 0755, 2, "folder"};
    expected["opt/lib/HarluneAgent"] = {0, 0755, 1, Content(ReadText(kAgentProgram))};
    expected["units/HlAgent.service"] = {0, 0644, 1, Content(newUnit)};
    EXPECT_EQ(Tree(root.path()), expected);
    const std::vector<std::string> started{"enable HlAgent.service", "restart HlAgent.service"};
    auto calls = started;
    if (c.reload) calls.insert(calls.begin(), "daemon-reload");
    EXPECT_EQ(SystemctlCalls(systemctl), calls);
  }
}

// A failed upgrade returns the old program and unit, but never the files that someone else holds:
// what comes back is root's own copy of their bytes, and the user's files stay as they were.
TEST(AgentSetupTrust, ATakenBackUpgradeReturnsRootsOwnCopiesOfFilesOthersHeld) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to another user needs root";
  const std::string oldProgram = "old agent program", oldUnit = "[Unit]\nDescription=old unit\n";
  TempFolder tools{"harlune-trust-tools"};
  const fs::path systemctl = tools / "systemctl";
  WriteStandInSystemctl(systemctl, "restart");
  TempFolder root{"harlune-trust"};
  fs::create_directories(root / "units");
  fs::create_directories(root / "opt" / "lib");
  fs::create_directories(root / "home");
  Own(root / "home", kOrdinaryUser);
  Write(root / "home" / "program", oldProgram, 0755, kOrdinaryUser);
  fs::create_hard_link(root / "home" / "program", root / "opt" / "lib" / "HarluneAgent");
  Write(root / "units" / "HlAgent.service", oldUnit, 0666, kOrdinaryUser);
  const InstallRoot redirected(root / "opt" / "lib", root / "units", systemctl);
  auto expected = Tree(root.path());
  const auto run = RunSetupProgram(tools / "out");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(Lines(run.errors).back(), "HLAgentSetup: the old agent was started again") << run.errors;
  expected["home/program"].links = 1;
  expected["opt/lib/HarluneAgent"] = {0, 0755, 1, Content(oldProgram)};
  expected["units/HlAgent.service"] = {0, 0644, 1, Content(oldUnit)};
  EXPECT_EQ(Tree(root.path()), expected);
  EXPECT_EQ(SystemctlCalls(systemctl), (std::vector<std::string>{"daemon-reload", "enable HlAgent.service",
                                                                  "restart HlAgent.service", "daemon-reload",
                                                                  "start HlAgent.service"}));
}

// Folders shared like /tmp above the install folder are safe: others cannot rename or remove what
// root puts there. The check and the installation both go ahead.
TEST(AgentSetupTrust, AStickyFolderOfRootAboveIsAccepted) {
  TempFolder root{"harlune-trust"};
  fs::create_directories(root / "shared");
  fs::create_directories(root / "units");
  std::filesystem::permissions(root / "shared", fs::perms::all | fs::perms::sticky_bit);
  const InstallRoot redirected(root / "shared" / "lib", root / "units");
  for (const char* argument : {"/CHECK", "/VERYSILENT"}) {
    const auto run = RunSetupProgram(root / "out", argument);
    EXPECT_EQ(run.exitCode, 0) << argument << ": " << run.errors;
  }
  EXPECT_EQ(Names(root / "shared" / "lib"), std::vector<std::string>{"HarluneAgent"});
}

// A link of root's among root's folders is as safe as they are: the unit names the path as given.
TEST(AgentSetupTrust, ALinkOfRootsAmongRootsFoldersIsAccepted) {
  TempFolder root{"harlune-trust"};
  fs::create_directories(root / "usr" / "lib");
  fs::create_directories(root / "opt");
  fs::create_directories(root / "units");
  fs::create_directory_symlink("../usr/lib", root / "opt" / "lib");
  const InstallRoot redirected(root / "opt" / "lib" / "harlune", root / "units");
  for (const char* argument : {"/CHECK", "/VERYSILENT"}) {
    const auto run = RunSetupProgram(root / "out", argument);
    EXPECT_EQ(run.exitCode, 0) << argument << ": " << run.errors;
  }
  EXPECT_EQ(Names(root / "usr" / "lib" / "harlune"), std::vector<std::string>{"HarluneAgent"});
  EXPECT_EQ(ReadText(root / "units" / "HlAgent.service"),
            platform::AgentUnitText(root / "opt" / "lib" / "harlune" / "HarluneAgent"));
}

}  // namespace
}  // namespace harlune::testing
