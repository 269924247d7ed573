// The installer writes a program that runs as root: it refuses every folder on the way to the
// program and the unit that someone else than root could change, and writes nothing then.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <map>

#include "tests/deploy/SetupFixture.h"

namespace harlune::testing {
namespace {

constexpr uid_t kOrdinaryUser = 65534;  // nobody

namespace fs = std::filesystem;

// Every path under root with its mode and owner, to show that nothing was written.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    tree[entry.path().string()] = std::to_string(info.st_mode) + "/" + std::to_string(info.st_uid);
  }
  return tree;
}

void Own(const fs::path& path, uid_t user) { ASSERT_EQ(::lchown(path.c_str(), user, user), 0) << path; }
void Mode(const fs::path& path, mode_t mode) { ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path; }

TEST(AgentSetupTrust, FoldersOthersCouldChangeAreRefusedByNameAndNothingIsWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving folders to another user needs root";
  const struct {
    const char* name;
    std::function<void(const fs::path& root)> arrange;  // root holds opt/ and units/
    const char* named;  // the folder the refusal names, under root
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
      EXPECT_NE(run.errors.find("the folder " + named + " "), std::string::npos) << run.errors;
      EXPECT_EQ(Tree(root.path()), before) << argument;
    }
    fs::remove(root.path().parent_path() / (root.path().filename().string() + ".out"));
  }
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

}  // namespace
}  // namespace harlune::testing
