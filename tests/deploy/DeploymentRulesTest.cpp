/*
 * Checks the console's deployment rules and its progress handler without running any program. It
 * covers which host names count as plain, how progress records are cut to fixed sizes, and how
 * exit codes of the installer and of the remote tool become texts. It also covers how the local
 * installer gets root rights and how the remote tool's arguments are ordered. A fake window then
 * records what HandleDeployProgress does to the agent list, the deploy log and the refresh count
 * for each record kind.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "console/core/DeployToolTexts.h"
#include "console/core/DeploymentRules.h"
#include "console/core/LocalRootRights.h"

namespace harlune::core {
namespace {

// Letters, digits, dots and hyphens pass, including a dotted address. An empty name, a leading
// hyphen, a space, a semicolon, an @, slashes, backslashes, colons (so even '::1') and bytes above
// ASCII are all refused.
TEST(DeploymentRules, PlainHostNames) {
  const struct {
    const char* host;
    bool plain;
  } cases[] = {
      {"PC-01", true},       {"server.example.lan", true}, {"127.0.0.1", true}, {"", false},
      {"-oProxyCommand", false}, {"pc 1", false},          {"pc;rm", false},    {"user@pc", false},
      {"pc/x", false},       {"::1", false},               {"pc\\x", false},    {"p\xc3\xa9", false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::IsPlainHostName(c.host), c.plain) << c.host;
}

TEST(DeploymentRules, ProgressRecordsAreCutToTheirCapacities) {
  // Host is cut to 20 characters and Text to 250, so 25 'H' keep 20 and 300 't' keep 250; Kind is
  // kept unchanged.
  const auto rec = MakeDeployProgressRec(std::string(25, 'H'), std::string(300, 't'), dkRemoteInstallation);
  EXPECT_EQ(rec->Host, std::string(20, 'H'));
  EXPECT_EQ(rec->Text, std::string(250, 't'));
  EXPECT_EQ(rec->Kind, dkRemoteInstallation);
  // DeployLogLine joins a record as 'Agent <host> - <text>'.
  EXPECT_EQ(DeployLogLine(*MakeDeployProgressRec("PC1", "Agent installed", dkLocalUpgrade)),
            "Agent PC1 - Agent installed");
}

TEST(DeploymentRules, ExitCodesOfTheInstallerBecomePlainTexts) {
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {1, "the installation failed; the old installation was kept"},
      {2, "the installer did not understand its arguments"},
      {126, "root rights were not given"},
      {127, "root rights could not be obtained"},
      {-1, "the installer did not finish in time and was stopped"},
      {5, "the installer ended with exit code 5"},
  };
  for (const auto& c : cases) {
    // Both texts quote the same 'Error =<code> <phrase>' and differ only in their prefix. A code
    // without its own phrase, such as 5, falls back to 'ended with exit code N', and -1 stands for
    // a run stopped for taking too long.
    EXPECT_EQ(SetupFailedText(c.code), "Error - \"HLAgentSetup.exe - Error =" + std::to_string(c.code) + " " + c.text + "\"");
    EXPECT_EQ(UnableToRunSetupText(c.code),
              "Unable to run - \"HLAgentSetup.exe - Error =" + std::to_string(c.code) + " " + c.text + "\"");
  }
}

TEST(DeploymentRules, ExitCodesOfTheRemoteToolBecomePlainTextsNamingTheHost) {
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {2, "the host or user name is not valid"},
      {3, "the installer failed on PC1"},
      {10, "the host key of PC1 is not known"},
      {11, "the host key of PC1 has changed - refused"},
      {12, "PC1 cannot be reached over ssh"},
      {13, "login refused"},
      {14, "sudo refused the password"},
      {15, "the login may not use sudo on PC1"},
      {16, "unable to copy the installer to PC1"},
      {17, "the ssh connection to PC1 failed"},
      {18, "ssh, scp or the installer is missing on this PC"},
      {-1, "psexec.exe did not finish in time and was stopped"},
      {255, "psexec.exe ended with exit code 255"},
  };
  for (const auto& c : cases) {
    // Phrases that speak of a machine (codes 3, 10, 11, 12, 15, 16, 17) get the host put into
    // them. RemoteToolErrorText adds 'Error =<code> ' in front of the same phrase, and 255 shows
    // the fallback for an unknown code.
    EXPECT_EQ(RemoteToolExitText(c.code, "PC1"), c.text);
    EXPECT_EQ(RemoteToolErrorText(c.code, "PC1"), "Error =" + std::to_string(c.code) + " " + c.text);
  }
}

TEST(DeploymentRules, LocalInstallerRunsWithRootRights) {
  const std::vector<std::string> setup{"/opt/console/HLAgentSetup.exe", "/VERYSILENT"};
  // When the first flag is true the command comes back unchanged, whatever the second flag is.
  // With the first false and the second true it is prefixed with /usr/bin/pkexec, and with both
  // false no command is possible, so the result is nullopt.
  EXPECT_EQ(RootCommand(setup, true, true), setup);
  EXPECT_EQ(RootCommand(setup, true, false), setup);
  EXPECT_EQ(RootCommand(setup, false, true),
            (std::vector<std::string>{"/usr/bin/pkexec", "/opt/console/HLAgentSetup.exe", "/VERYSILENT"}));
  EXPECT_EQ(RootCommand(setup, false, false), std::nullopt);
}

TEST(DeploymentRules, RemoteToolArgumentsKeepTheirOrderWithoutThePassword) {
  const std::vector<std::string> expected{"\\\\PC7", "-h", "-u \"DOM\\admin\"", "-c", "-f", "\"HLAgentSetup.exe\"",
                                          "/VERYSILENT"};
  // Host and user lose their surrounding spaces. The user is quoted after -u and the setup name
  // after -f, with /VERYSILENT last. The call takes no password, so none can appear among the
  // arguments.
  EXPECT_EQ(RemoteToolArguments(" PC7 ", " DOM\\admin "), expected);
}

}  // namespace
}  // namespace harlune::core

namespace harlune::core {
namespace {

// A window that remembers what the handler did to it.
struct FakeWindow : TDeployProgressTarget {
  // Names given to AddAgent, in order; AgentExists searches this list, so a duplicate add would
  // show up here.
  std::vector<std::string> agents;
  // Pairs of the kind and the line passed to AddDeployLogEntry.
  std::vector<std::pair<int, std::string>> log;
  int refreshes = 0;
  bool AgentExists(const std::string& name) override {
    return std::find(agents.begin(), agents.end(), name) != agents.end();
  }
  void AddAgent(const std::string& name) override { agents.push_back(name); }
  void AddDeployLogEntry(int kind, const std::string& line) override { log.emplace_back(kind, line); }
  void RefreshAgents() override { ++refreshes; }
};

TEST(DeployProgressHandler, RemoteInstallationRegistersTheHostOnce) {
  FakeWindow window;
  for (const char* text : {"Agent installation started", "Remote Agent installation started"}) {
    // The second record finds PC9 already known and does not add it again, yet each record is
    // logged and each triggers a refresh.
    HandleDeployProgress(MakeDeployProgressRec("PC9", text, dkRemoteInstallation), window);
  }
  EXPECT_EQ(window.agents, std::vector<std::string>{"PC9"});
  ASSERT_EQ(window.log.size(), 2U);
  EXPECT_EQ(window.log[1], std::make_pair(2, std::string("Agent PC9 - Remote Agent installation started")));
  EXPECT_EQ(window.refreshes, 2);
}

TEST(DeployProgressHandler, UpgradesOnlyLogAndOtherKindsDoNothing) {
  FakeWindow window;
  // Only remote installation adds a host and refreshes. Both upgrade kinds only write to the log,
  // and the other three kinds change nothing, even when their text announces an installation.
  HandleDeployProgress(MakeDeployProgressRec("PC9", "Remote Agent upgrade started", dkRemoteUpgrade), window);
  HandleDeployProgress(MakeDeployProgressRec("ME", "Agent installed", dkLocalUpgrade), window);
  for (const int32_t kind : {dkNone, dkLocalInstallation, dkAgentAlreadyInstalled}) {
    HandleDeployProgress(MakeDeployProgressRec("X", "Agent installation started", kind), window);
  }
  EXPECT_TRUE(window.agents.empty());
  EXPECT_EQ(window.refreshes, 0);
  ASSERT_EQ(window.log.size(), 2U);
  EXPECT_EQ(window.log[0].first, dkRemoteUpgrade);
  EXPECT_EQ(window.log[1], std::make_pair(4, std::string("Agent ME - Agent installed")));
}

TEST(DeployProgressHandler, LongHostIsRegisteredUnderItsCutName) {
  FakeWindow window;
  // The handler registers the host as stored in the record, so a 30-character name appears cut to
  // 20.
  HandleDeployProgress(MakeDeployProgressRec(std::string(30, 'P'), "x", dkRemoteInstallation), window);
  EXPECT_EQ(window.agents, std::vector<std::string>{std::string(20, 'P')});
}

}  // namespace
}  // namespace harlune::core
