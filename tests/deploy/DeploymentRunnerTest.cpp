#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "console/core/DeploymentRunner.h"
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

TEST_F(DeploymentRunnerTest, FailedLocalUpgradeReportsTheExitCode) {
  WriteFakeProgram(folder / "HLAgentSetup.exe", 5);
  EXPECT_EQ(Run(dkLocalUpgrade), (std::vector<std::string>{"Agent installation started", "Agent upgrade started",
                                                            SetupFailedText(5)}));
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

TEST_F(DeploymentRunnerTest, FailedRemoteInstallationPostsTheCodeTwice) {
  WriteFakeProgram(folder / "psexec.exe", 5);
  EXPECT_EQ(Run(dkRemoteInstallation),
            (std::vector<std::string>{"Agent installation started", "Remote Agent installation started",
                                      ErrorCodeText(5), "Error - \"" + ErrorCodeText(5) + "\""}));
}

TEST_F(DeploymentRunnerTest, MissingProgramEndsWithoutFurtherLines) {
  EXPECT_EQ(Run(dkLocalUpgrade), (std::vector<std::string>{"Agent installation started", "Agent upgrade started"}));
  posted.clear();
  EXPECT_EQ(Run(dkRemoteUpgrade),
            (std::vector<std::string>{"Agent installation started", "Remote Agent upgrade started"}));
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

TEST(WipeSecret, LeavesNothingOfTheText) {
  std::string secret = "abc";
  WipeSecret(secret);
  EXPECT_TRUE(secret.empty());
}

}  // namespace
}  // namespace harlune::core
