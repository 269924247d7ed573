#include <gtest/gtest.h>

#include <condition_variable>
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
  harlune::testing::TempFolder folder{"harlune-deploy"};
  std::vector<TDeployProgressRec> posted;

  std::vector<std::string> Run(int32_t kind, const std::string& host = "PC7") {
    const TDeploymentOrder order{host, "DOM\\admin", " s3cret pass ", kind};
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
  EXPECT_EQ(Run(dkLocalUpgrade), (std::vector<std::string>{"Agent installation started", "Agent upgrade started",
                                                            "Agent installed"}));
  EXPECT_EQ(RecordedArguments(folder / "HLAgentSetup.exe"), std::vector<std::string>{"/VERYSILENT"});
}

// The agent was shut down for the upgrade: after a failure it is started again where systemd
// runs, and the log says so either way.
bool SaysWhetherTheAgentRunsAgain(const std::string& line) {
  return line == "The old agent was started again" || line.rfind("Error - \"the agent could not be started again: ", 0) == 0;
}

TEST_F(DeploymentRunnerTest, FailedLocalUpgradeSaysWhyAndStartsTheOldAgentAgain) {
  WriteFakeProgram(folder / "HLAgentSetup.exe", 1,
                   "HLAgentSetup: Unable to write /usr/local/lib/harlune/.HarluneAgent.new: No space left on device\n");
  const auto lines = Run(dkLocalUpgrade);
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
  EXPECT_EQ(Run(dkRemoteInstallation),
            (std::vector<std::string>{"Agent installation started", "Remote Agent installation started",
                                      "Error =14 sudo refused the password", "Error - \"sudo refused the password\"",
                                      "psexec: sudo on PC7 refused the password", "Sorry, try again.",
                                      "sudo: 1 incorrect password attempt", "echoed: ***"}));
}

TEST_F(DeploymentRunnerTest, AProgramThatCannotStartIsSaid) {
  auto lines = Run(dkLocalUpgrade);
  ASSERT_EQ(lines.size(), 4U);
  EXPECT_EQ(lines[2], "Error - \"unable to start HLAgentSetup.exe\"");
  EXPECT_TRUE(SaysWhetherTheAgentRunsAgain(lines[3])) << lines[3];
  posted.clear();
  EXPECT_EQ(Run(dkRemoteUpgrade), (std::vector<std::string>{"Agent installation started", "Remote Agent upgrade started",
                                                             "Error - \"unable to start psexec.exe\""}));
}

TEST_F(DeploymentRunnerTest, HostThatIsNoPlainNameIsRefusedBeforeAnythingRuns) {
  WriteFakeProgram(folder / "psexec.exe", 0);
  const auto lines = Run(dkRemoteInstallation, "-oProxy=x");
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(lines[2].rfind("Error - ", 0), 0U);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "psexec.exe.args"));
}

TEST_F(DeploymentRunnerTest, OtherKindsPostOnlyTheFirstLine) {
  WriteFakeProgram(folder / "HLAgentSetup.exe", 0);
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
  EXPECT_TRUE(secret.empty());
  const struct {
    const char* text;
    const char* secret;
    const char* shown;
  } cases[] = {
      {"pw pw! 'pw'", "pw", "*** ***! '***'"},
      {"psexec: x: command not found", "x", "psexec: ***: command not found"},
      {"pwpw apw", "pw", "pwpw apw"},
      {"echo #s3 cret!", "#s3 cret!", "echo ***"},
      {"nothing", "", "nothing"},
  };
  for (const auto& c : cases) {
    std::string output = c.text;
    platform::HideSecret(output, c.secret);
    EXPECT_EQ(output, c.shown) << c.text;
  }
}

}  // namespace
}  // namespace harlune::core
