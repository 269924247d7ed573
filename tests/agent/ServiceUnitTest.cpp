/*
 * Tests that the systemd unit text is built around the agent's program path, and that the path is
 * quoted and escaped for systemd. Installing writes the unit, with fixed permissions, into the
 * folder named by HARLUNE_UNIT_DIR, and uninstalling removes it. The install test sets that
 * variable before any call, so AgentUnitPath, InstallAgentService and UninstallAgentService all
 * resolve inside the temporary folder. The default-folder test clears the variable instead.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "platform/system/ServiceUnit.h"
#include "tests/agent/AgentTestSupport.h"

namespace harlune::agent::test {
namespace {

TEST(ServiceUnit, TextRunsTheProgramWithRunAndStartsWithTheSystem) {
  EXPECT_EQ(platform::AgentUnitText("/opt/harlune/HarluneAgent"),
            "# Display name: HLAgent\n"
            "[Unit]\n"
            "Description=Harlune Agent Service\n"
            "X-DisplayName=HLAgent\n"
            "\n"
            "[Service]\n"
            "Type=notify\n"
            "ExecStart=/opt/harlune/HarluneAgent --run\n"
            "StateDirectory=HarluneAgent\n"
            "StateDirectoryMode=0750\n"
            "Restart=no\n"
            "LimitNOFILE=8192\n"
            "\n"
            "[Install]\n"
            "WantedBy=multi-user.target\n");
}

TEST(ServiceUnit, ProgramPathIsQuotedWhenItHoldsABlankAndNeverExpanded) {
  struct Case {
    const char* path;
    const char* word;
  };
  // A blank forces double quotes, inside which a backslash or quote gets its own backslash; % and
  // $ are doubled in every case so systemd does not expand them, e.g. /opt/100%/ becomes
  // /opt/100%%/.
  const Case cases[] = {
      {"/opt/harlune/HarluneAgent", "/opt/harlune/HarluneAgent"},
      {"/opt/Harlune Agent/HarluneAgent", "\"/opt/Harlune Agent/HarluneAgent\""},
      {"/opt/100%/HarluneAgent", "/opt/100%%/HarluneAgent"},
      {"/opt/$HOME/HarluneAgent", "/opt/$$HOME/HarluneAgent"},
      {"/opt/a\\b \"c\"/HarluneAgent", "\"/opt/a\\\\b \\\"c\\\"/HarluneAgent\""},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::UnitExecPath(c.path), c.word) << c.path;
  // A newline would let the path begin a further unit directive, so UnitExecPath refuses it with
  // an exception instead of escaping it.
  EXPECT_THROW(platform::UnitExecPath("/opt/a\nExecStartPre=/bin/evil"), std::runtime_error);
}

TEST(ServiceUnit, InstallWritesTheUnitIntoTheOverriddenFolderAndUninstallRemovesIt) {
  TempDir temp;
  ScopedEnv unitDir("HARLUNE_UNIT_DIR", temp.path().string());
  const auto unit = temp.path() / "HlAgent.service";
  EXPECT_EQ(platform::AgentUnitPath(), unit);

  std::ostringstream out;
  platform::InstallAgentService("/opt/harlune/HarluneAgent", out);
  EXPECT_EQ(ReadText(unit), platform::AgentUnitText("/opt/harlune/HarluneAgent"));
  struct stat info {};
  ASSERT_EQ(::stat(unit.c_str(), &info), 0);
  // Only the permission bits are compared: the unit must be readable by all and writable only by
  // its owner.
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  // The install output must name the override variable while it is set.
  EXPECT_NE(out.str().find("HARLUNE_UNIT_DIR"), std::string::npos) << out.str();

  platform::UninstallAgentService(out);
  EXPECT_FALSE(std::filesystem::exists(unit));
  EXPECT_THROW(platform::UninstallAgentService(out), std::runtime_error);  // nothing left to remove
}

TEST(ServiceUnit, UnitFolderDefaultsToTheSystemsFolder) {
  ScopedEnv unset("HARLUNE_UNIT_DIR", std::nullopt);
  EXPECT_EQ(platform::UnitFolder(), "/etc/systemd/system");
}

}  // namespace
}  // namespace harlune::agent::test
