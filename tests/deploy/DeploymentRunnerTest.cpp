/*
 * Runs deployments against fake programs placed in a temporary console folder and compares the
 * progress lines they post. The fixture's Run builds an order with a fixed user and a space-padded
 * password, collects each posted record, and checks that each one carries the order's kind and
 * host. The fakes leave their arguments and standard input in files beside themselves. That lets
 * tests check what the installer or remote tool received, that the password never appears among
 * the arguments, and that it reaches standard input trimmed. Later tests cover the rights check
 * before an upgrade, the restart after a failed remote upgrade, the thread entry point, and wiping
 * and masking secrets.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include "console/core/DeploymentRunner.h"
#include "platform/system/Secret.h"
#include "tests/deploy/FakeProgram.h"
#include "tests/fixtures/TempFolder.h"

namespace harlune::core {
namespace {

using harlune::testing::RecordedArguments;
using harlune::testing::ReadText;
using harlune::testing::WriteFakeProgram;

// A console folder holding fake programs, and the lines a deployment posts from it.
class DeploymentRunnerTest : public ::testing::Test {
 protected:
  // A fresh folder for each test; the runner finds HLAgentSetup.exe and psexec.exe here, so
  // leaving one out makes that program impossible to start.
  harlune::testing::TempFolder folder{"harlune-deploy"};
  // Run appends here and returns every text collected so far, so tests that run more than once
  // clear it first.
  std::vector<TDeployProgressRec> posted;

  std::vector<std::string> Run(int32_t kind, const std::string& host = "PC7") {
    // The password carries spaces on both sides; the tests expect 's3cret pass' without them on
    // the tool's standard input.
    const TDeploymentOrder order{host, "DOM\\admin", " s3cret pass ", kind};
    // Copying *rec keeps each record after the unique_ptr handed to the callback is destroyed.
    RunDeployment(order, folder.path(), [this](std::unique_ptr<TDeployProgressRec> rec) { posted.push_back(*rec); });
    std::vector<std::string> texts;
    for (const auto& rec : posted) {
      EXPECT_EQ(rec.Kind, kind);
      EXPECT_EQ(rec.Host, host);
      texts.push_back(rec.Text);
    }
    return texts;
  }
};

TEST_F(DeploymentRunnerTest, LocalUpgradeRunsTheSetupSilently) {
  WriteFakeProgram(folder / "HLAgentSetup.exe", 0);
  // A local upgrade posts the shared opening line, the upgrade line and the success line, and
  // passes only /VERYSILENT to the setup.
  EXPECT_EQ(Run(dkLocalUpgrade), (std::vector<std::string>{"Agent installation started", "Agent upgrade started",
                                                            "Agent installed"}));
  EXPECT_EQ(RecordedArguments(folder / "HLAgentSetup.exe"), std::vector<std::string>{"/VERYSILENT"});
}

// The agent was shut down for the upgrade: after a failure it is started again where systemd
// runs, and the log says so either way.
bool SaysWhetherTheAgentRunsAgain(const std::string& line) {
  // Either outcome is accepted; the test only requires that the last line says whether the old
  // agent runs again.
  return line == "The old agent was started again" || line.rfind("Error - \"the agent is left stopped: ", 0) == 0;
}

TEST_F(DeploymentRunnerTest, FailedLocalUpgradeSaysWhyAndStartsTheOldAgentAgain) {
  WriteFakeProgram(folder / "HLAgentSetup.exe", 1,
                   "HLAgentSetup: Unable to write /usr/local/lib/harlune/.HarluneAgent.new: No space left on device\n");
  const auto lines = Run(dkLocalUpgrade);
  // Five lines: the two opening lines, the plain text for exit code 1, the installer's own line
  // with its newline dropped, and how the agent was left.
  ASSERT_EQ(lines.size(), 5U);
  EXPECT_EQ(lines[2], "Error - \"HLAgentSetup.exe - Error =1 the installation failed; the old installation was kept\"");
  EXPECT_EQ(lines[3], "HLAgentSetup: Unable to write /usr/local/lib/harlune/.HarluneAgent.new: No space left on device");
  EXPECT_TRUE(SaysWhetherTheAgentRunsAgain(lines[4])) << lines[4];
}

TEST_F(DeploymentRunnerTest, RemoteKindsRunTheToolWithThePasswordOnStandardInputOnly) {
  const struct {
    int32_t kind;
    const char* started;
    const char* completed;
  } cases[] = {
      {dkRemoteInstallation, "Remote Agent installation started", "Remote Agent installation completed"},
      {dkRemoteUpgrade, "Remote Agent upgrade started", "Remote Agent upgrade completed"},
  };
  for (const auto& c : cases) {
    posted.clear();
    WriteFakeProgram(folder / "psexec.exe", 0);
    // For both remote kinds the tool receives exactly what RemoteToolArguments builds for host and
    // user, and no argument contains the password. The password arrives on standard input trimmed
    // and ended by a newline.
    EXPECT_EQ(Run(c.kind), (std::vector<std::string>{"Agent installation started", c.started, c.completed}));
    const auto arguments = RecordedArguments(folder / "psexec.exe");
    EXPECT_EQ(arguments, RemoteToolArguments("PC7", "DOM\\admin"));
    for (const auto& argument : arguments) EXPECT_EQ(argument.find("s3cret"), std::string::npos);
    EXPECT_EQ(ReadText(folder.path() / "psexec.exe.stdin"), "s3cret pass\n");
  }
}

TEST_F(DeploymentRunnerTest, FailedRemoteInstallationPostsThePlainTextAndTheToolsLines) {
  WriteFakeProgram(folder / "psexec.exe", 14,
                   "psexec: sudo on PC7 refused the password\nSorry, try again.\n\nsudo: 1 incorrect password attempt\n"
                   "echoed: s3cret pass\n");
  // Exit code 14 gives two lines of its own, the 'Error =' form and the quoted form. Then the
  // tool's output follows line by line, with the empty line dropped and the echoed password
  // replaced by ***.
  EXPECT_EQ(Run(dkRemoteInstallation),
            (std::vector<std::string>{"Agent installation started", "Remote Agent installation started",
                                      "Error =14 sudo refused the password", "Error - \"sudo refused the password\"",
                                      "psexec: sudo on PC7 refused the password", "Sorry, try again.",
                                      "sudo: 1 incorrect password attempt", "echoed: ***"}));
}

TEST_F(DeploymentRunnerTest, AProgramThatCannotStartIsSaid) {
  // No fake program exists, so nothing can start. The local upgrade says so and then how the agent
  // was left. The remote upgrade ends with the agent left stopped, and the reason given is the
  // text of code 18.
  auto lines = Run(dkLocalUpgrade);
  ASSERT_EQ(lines.size(), 4U);
  EXPECT_EQ(lines[2], "Error - \"unable to start HLAgentSetup.exe\"");
  EXPECT_TRUE(SaysWhetherTheAgentRunsAgain(lines[3])) << lines[3];
  posted.clear();
  EXPECT_EQ(Run(dkRemoteUpgrade),
            (std::vector<std::string>{"Agent installation started", "Remote Agent upgrade started",
                                      "Error - \"unable to start psexec.exe\"",
                                      "Error - \"the agent is left stopped: ssh, scp or the installer is missing on this PC\""}));
}

// Before an agent is asked to shut down for an upgrade, the installer's check runs as the upgrade
// would run it; a failure says why and that the agent keeps running.
TEST_F(DeploymentRunnerTest, TheUpgradeRightsAreTriedWithTheInstallersCheck) {
  const std::string keeps = "The upgrade was not started: the agent keeps running";
  const std::string checked = "Rights for the upgrade checked: the agent is asked to shut down";
  const struct {
    const char* name;
    int32_t kind;
    const char* program;
    int exitCode;
    const char* says;
    bool passed;
    std::vector<std::string> lines;
  } cases[] = {
      {"local rights", dkLocalUpgrade, "HLAgentSetup.exe", 0, "", true, {checked}},
      {"no polkit authority", dkLocalUpgrade, "HLAgentSetup.exe", 127,
       "Error executing command as another user: No authentication agent found.\n", false,
       {"Error - \"HLAgentSetup.exe - Error =127 root rights could not be obtained\"",
        "Error executing command as another user: No authentication agent found.", keeps}},
      {"remote rights", dkRemoteUpgrade, "psexec.exe", 0, "", true, {checked}},
      {"wrong sudo password", dkRemoteUpgrade, "psexec.exe", 14,
       "psexec: sudo on PC7 refused the password\nsudo: 1 incorrect password attempt\n", false,
       {"Error =14 sudo refused the password", "Error - \"sudo refused the password\"",
        "psexec: sudo on PC7 refused the password", "sudo: 1 incorrect password attempt", keeps}},
      {"login refused", dkRemoteUpgrade, "psexec.exe", 13, "psexec: login refused by PC7\n", false,
       {"Error =13 login refused", "Error - \"login refused\"", "psexec: login refused by PC7", keeps}},
  };
  // Each case writes its fake under the program name of its kind. CheckUpgradeRights returns
  // whether the check passed, and posts either the 'checked' line alone or the failure lines
  // followed by the 'keeps running' line.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    posted.clear();
    WriteFakeProgram(folder / c.program, c.exitCode, c.says);
    const TDeploymentOrder order{"PC7", "DOM\\admin", " s3cret pass ", c.kind};
    const bool passed = CheckUpgradeRights(order, folder.path(), [this](std::unique_ptr<TDeployProgressRec> rec) {
      posted.push_back(*rec);
    });
    EXPECT_EQ(passed, c.passed);
    std::vector<std::string> texts;
    for (const auto& rec : posted) texts.push_back(rec.Text);
    EXPECT_EQ(texts, c.lines);
    const auto arguments = RecordedArguments(folder / c.program);
    ASSERT_FALSE(arguments.empty());
    // The check runs the same call as the upgrade with /CHECK added last. For the remote kind this
    // equals RemoteToolArguments with /CHECK as third argument, and the password still travels
    // only on standard input.
    EXPECT_EQ(arguments.back(), "/CHECK");
    if (c.kind == dkRemoteUpgrade) {
      EXPECT_EQ(arguments, RemoteToolArguments("PC7", "DOM\\admin", "/CHECK"));
      EXPECT_EQ(ReadText(folder.path() / "psexec.exe.stdin"), "s3cret pass\n");
    }
  }
}

// After a failed remote upgrade the agent was shut down: it is started again through the remote
// tool unless login or sudo were what failed; the last line says how it was left.
TEST_F(DeploymentRunnerTest, AFailedRemoteUpgradeStartsTheAgentAgainWhereTheRightsAllow) {
  const struct {
    int exitCode;
    int restartExitCode;
    bool restartTried;
    const char* lastLine;
  } cases[] = {
      {3, 0, true, "The old agent was started again"},
      {16, 0, true, "The old agent was started again"},
      {16, 3, true, "Error - \"the agent is left stopped: /usr/bin/systemctl start HlAgent.service failed on PC7\""},
      {17, 12, true, "Error - \"the agent is left stopped: PC7 cannot be reached over ssh\""},
      {14, 0, false, "Error - \"the agent is left stopped: sudo refused the password\""},
      {13, 0, false, "Error - \"the agent is left stopped: login refused\""},
      {12, 0, false, "Error - \"the agent is left stopped: PC7 cannot be reached over ssh\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exitCode);
    posted.clear();
    // The stand-in fails the upgrade and succeeds in starting the agent again.
    std::ofstream(folder / "psexec.exe") << "#!/bin/sh\n"
                                         << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << folder.folder()
                                         << "psexec.exe.args'\n"
                                         << "[ \"$4\" = /usr/bin/systemctl ] && exit " << c.restartExitCode << "\nexit "
                                         << c.exitCode << "\n";
    std::filesystem::permissions(folder / "psexec.exe", std::filesystem::perms::owner_all);
    // Each call overwrites the args file, so after a restart it holds the restart's arguments. The
    // script picks its exit code by whether $4 is /usr/bin/systemctl, which is true only for the
    // restart call.
    const auto lines = Run(dkRemoteUpgrade);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.lastLine);
    const auto arguments = RecordedArguments(folder / "psexec.exe");
    if (c.restartTried) {
      // The restart call keeps host, -h and user but drops -c, -f and the setup name, running the
      // systemctl start command in their place.
      EXPECT_EQ(arguments, (std::vector<std::string>{"\\\\PC7", "-h", "-u \"DOM\\admin\"", "/usr/bin/systemctl", "start",
                                                     "HlAgent.service"}));
    } else {
      EXPECT_EQ(arguments, RemoteToolArguments("PC7", "DOM\\admin"));
    }
  }
}

TEST_F(DeploymentRunnerTest, HostThatIsNoPlainNameIsRefusedBeforeAnythingRuns) {
  WriteFakeProgram(folder / "psexec.exe", 0);
  // A host starting with a hyphen fails the plain-name rule. Only the two opening lines and an
  // Error line are posted, and the tool never runs, since its args file was never written.
  const auto lines = Run(dkRemoteInstallation, "-oProxy=x");
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(lines[2].rfind("Error - ", 0), 0U);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "psexec.exe.args"));
}

TEST_F(DeploymentRunnerTest, OtherKindsPostOnlyTheFirstLine) {
  WriteFakeProgram(folder / "HLAgentSetup.exe", 0);
  // Kinds other than local upgrade and the two remote kinds post only the opening line and start
  // no program.
  for (const int32_t kind : {dkNone, dkLocalInstallation, dkAgentAlreadyInstalled}) {
    posted.clear();
    EXPECT_EQ(Run(kind), std::vector<std::string>{"Agent installation started"});
  }
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "HLAgentSetup.exe.args"));
}

TEST_F(DeploymentRunnerTest, ThreadPostsItsLinesInOrderAndEnds) {
  WriteFakeProgram(folder / "HLAgentSetup.exe", 0);
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> texts;
  // Empty user and password suffice for a local upgrade. The callback runs away from the test's
  // thread, so the mutex guards texts, and the wait allows up to 60 seconds for the three lines.
  StartDeploymentThread({"PC1", "", "", dkLocalUpgrade}, folder.path(), [&](std::unique_ptr<TDeployProgressRec> rec) {
    const std::lock_guard lock(mutex);
    texts.push_back(rec->Text);
    changed.notify_all();
  });
  std::unique_lock lock(mutex);
  ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return texts.size() == 3; }));
  EXPECT_EQ(texts.back(), "Agent installed");
}

TEST(Secrets, AreWipedAndHiddenInToolOutput) {
  std::string secret = "abc";
  platform::WipeSecret(secret);
  // WipeSecret leaves the string empty.
  EXPECT_TRUE(secret.empty());
  const struct {
    const char* text;
    const char* secret;
    const char* shown;
  } cases[] = {
      {"pw pw! 'pw'", "pw", "*** ***! '***'"},
      {"sh: x: command not found", "x", "sh: ***: command not found"},
      {"pwpw apw", "pw", "****** a***"},
      {"user=pws3cret; x", "s3cret", "user=pw***; x"},
      {"**", "*", "******"},
      {"echo #s3 cret!", "#s3 cret!", "echo ***"},
      {"nothing", "", "nothing"},
  };
  for (const auto& c : cases) {
    std::string output = c.text;
    // Every occurrence is replaced by ***, also inside words and back to back, so 'pwpw' becomes
    // six stars and '**' with secret '*' becomes six. A secret with spaces or signs is matched as
    // a whole, and an empty secret changes nothing.
    platform::HideSecret(output, c.secret);
    EXPECT_EQ(output, c.shown) << c.text;
  }
}

}  // namespace
}  // namespace harlune::core
