/*
 * Checks how the agent folder is chosen from STATE_DIRECTORY, that it is created with its parents
 * and mode 0750, and that a failed creation raises an error naming the folder and the system
 * message. The first test calls AgentFolderFor with each value directly, while the others set the
 * variable through ScopedEnv and call AgentFolder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/system/AgentFolder.h"
#include "tests/agent/AgentTestSupport.h"

namespace harlune::agent::test {
namespace {

TEST(AgentFolder, ComesFromTheFirstStateDirectoryOrTheDefault) {
  struct Case {
    const char* stateDirectory;
    const char* folder;
  };
  // Unset and empty values give the default folder, a colon-separated list keeps only its first
  // entry, spaces stay, and the result always ends in exactly one slash.
  const Case cases[] = {
      {nullptr, "/var/lib/HarluneAgent/"},
      {"", "/var/lib/HarluneAgent/"},
      {"/srv/agent", "/srv/agent/"},
      {"/srv/agent/", "/srv/agent/"},
      {"/var/lib/HarluneAgent:/var/lib/Other", "/var/lib/HarluneAgent/"},
      {"/srv/a b", "/srv/a b/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::AgentFolderFor(c.stateDirectory).string(), c.folder)
        << (c.stateDirectory ? c.stateDirectory : "(unset)");
  }
}

TEST(AgentFolder, IsCreatedWithItsParentsAndMode0750) {
  TempDir temp;
  const std::string wanted = (temp.path() / "state" / "agent").string();
  ScopedEnv state("STATE_DIRECTORY", wanted);
  // Umask 022 clears only write bits for group and others, so 0750 afterwards shows the mode asked
  // for at creation; the old mask is put back right after the call.
  const mode_t oldMask = ::umask(022);
  const std::filesystem::path folder = platform::AgentFolder();
  ::umask(oldMask);

  EXPECT_EQ(folder.string(), wanted + "/");
  struct stat info {};
  ASSERT_EQ(::stat(wanted.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0750u);
  EXPECT_EQ(platform::AgentFolder(), folder);  // an existing folder is simply used
}

TEST(AgentFolder, ThatCannotBeCreatedRaisesWithTheFolderAndTheSystemMessage) {
  TempDir temp;
  WriteText(temp.path() / "file", "x");
  // Nothing can be created under a regular file, so the call fails with ENOTDIR, whose text ends
  // the message.
  const std::string wanted = (temp.path() / "file" / "agent").string();
  ScopedEnv state("STATE_DIRECTORY", wanted);
  try {
    platform::AgentFolder();
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "Unable to create directory " + wanted + "/ Not a directory");
  }
}

}  // namespace
}  // namespace harlune::agent::test
