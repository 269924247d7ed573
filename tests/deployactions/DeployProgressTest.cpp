// Deployment progress on the real window: posted progress records, and whole deployments with
// real processes (small scripts standing in for the installer and the remote tool) started
// through the agent reply path and the add-agent action.
#include "console/core/DeploymentRunner.h"
#include "tests/deploy/FakeProgram.h"
#include "tests/deployactions/DeployActionsFixture.h"
#include "tests/fixtures/TempFolder.h"

namespace harlune::testing {
namespace {

using A = core::TMainAction;

// Builds a log line in the form the window writes it; for example, Line("PCA", "step one") gives
// "Agent PCA - step one".
std::string Line(const std::string& host, const std::string& text) { return "Agent " + host + " - " + text; }

class DeployProgressTest : public DeployActionsFixture {
 protected:
  void Post(const std::string& host, const std::string& text, int32_t kind) {
    // Qt takes ownership of the posted event; it is not handled until DeliverPosted runs or the
    // event loop turns.
    QCoreApplication::postEvent(&Window(), new core::TDeployProgressEvent(core::MakeDeployProgressRec(host, text, kind)));
  }
  // Delivers only the pending progress events for the window, synchronously, so a test can check
  // their effect on the very next line.
  void DeliverPosted() { QCoreApplication::sendPostedEvents(&Window(), core::TDeployProgressEvent::EventType()); }
};

TEST_F(DeployProgressTest, PostedLinesAreLoggedForUpgradesAndRegisterARemoteInstallationOnce) {
  Start(true);
  const struct {
    int32_t Kind;
    std::string Host;
    bool Logged;
  } cases[] = {
      {core::dkRemoteUpgrade, kRemotePC, true}, {core::dkLocalUpgrade, kThisPC, true},
      {core::dkNone, "PCA", false},           {core::dkLocalInstallation, "PCB", false},
      {core::dkAgentAlreadyInstalled, "PCC", false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.Kind);
    // Takes a snapshot first, so each row compares only what its own line adds.
    const auto before = DeployLines();
    Post(row.Host, "step one", row.Kind);
    DeliverPosted();
    auto expected = before;
    if (row.Logged) expected.push_back(Line(row.Host, "step one"));
    EXPECT_EQ(DeployLines(), expected);
    // No kind except a remote installation registers a host, so PCA, PCB and PCC stay unknown.
    EXPECT_EQ(StoredAgentsNamed(row.Host), row.Logged ? 1 : 0);  // only the agents stored before
  }

  // Every line of a remote installation registers the PC, but only once.
  const auto before = DeployLines();
  Post("NEWPC", "Agent installation started", core::dkRemoteInstallation);
  Post("NEWPC", "Remote Agent installation started", core::dkRemoteInstallation);
  // A third line names a PC that is already stored, to show that it is not stored a second time.
  Post(kRemotePC, "Remote Agent installation started", core::dkRemoteInstallation);
  DeliverPosted();
  auto expected = before;
  expected.push_back(Line("NEWPC", "Agent installation started"));
  expected.push_back(Line("NEWPC", "Remote Agent installation started"));
  expected.push_back(Line(kRemotePC, "Remote Agent installation started"));
  EXPECT_EQ(DeployLines(), expected);
  // Two lines for NEWPC still leave exactly one stored agent.
  EXPECT_EQ(StoredAgentsNamed("NEWPC"), 1);
  EXPECT_EQ(StoredAgentsNamed(kRemotePC), 1);
  EXPECT_EQ(AgentRowsNamed("NEWPC"), 1);  // the agent list was reloaded
  EXPECT_TRUE(prompts_.Information.empty());
}

TEST_F(DeployProgressTest, AFailingLineGoesToTheErrorPresenterAndTheNextLineIsHandled) {
  Start(true);
  // Without its database the window cannot register the PC.
  WithoutDatabase([this] {
    Post("NEWPC", "Remote Agent installation started", core::dkRemoteInstallation);
    DeliverPosted();
  });
  // The failure ends up as one information prompt that mentions the database.
  ASSERT_EQ(prompts_.Information.size(), 1u);
  EXPECT_NE(prompts_.Information[0].find("database"), std::string::npos);

  const auto before = DeployLines();
  // Once the database is back, the next line is both logged and handled, so one failed line does
  // not stop the ones after it.
  Post("NEWPC", "Remote Agent installation completed", core::dkRemoteInstallation);
  DeliverPosted();
  auto expected = before;
  expected.push_back(Line("NEWPC", "Remote Agent installation completed"));
  EXPECT_EQ(DeployLines(), expected);
  // The failed attempt stored nothing, so this line is the one that leaves exactly one agent.
  EXPECT_EQ(StoredAgentsNamed("NEWPC"), 1);
}

class RealDeploymentTest : public DeployProgressTest {
 protected:
  void SetUp() override {
    DeployProgressTest::SetUp();
    Start(false);
    // The runner looks for the installer and the remote tool in this folder, which holds the fake
    // programs.
    Window().SetDeploymentFolder(folder_.path());
  }

  void WriteFakes(int exitCode) {
    // Both fakes exit with the same code, so a row sets its outcome whichever program it runs.
    WriteFakeProgram(folder_ / core::kAgentSetupFileName, exitCode);
    WriteFakeProgram(folder_ / core::kRemoteToolFileName, exitCode);
  }

  // Processes events until count more deployment lines than before are logged; those lines.
  std::vector<std::string> WaitForNewDeployLines(std::size_t before, std::size_t count) {
    // Polls in 10 ms steps for at most 6000 rounds, about 60 seconds, then returns whatever is
    // there, so a line that never comes fails the comparison instead of hanging the test.
    for (int i = 0; i < 6000 && DeployLines().size() < before + count; ++i) QTest::qWait(10);
    const auto lines = DeployLines();
    // Taking the smaller of before and the log's size keeps the start iterator inside the vector
    // even if the log has fewer lines than before.
    return {lines.begin() + static_cast<std::ptrdiff_t>(std::min(before, lines.size())), lines.end()};
  }

  TempFolder folder_{"harlune-deployactions"};
};

TEST_F(RealDeploymentTest, AnAgentsShutDownAnswerRunsTheUpgradeProgramsWithThePasswordOnStandardInput) {
  const std::string password = "s3cret pw";
  const std::string remoteTool = core::kRemoteToolFileName;
  const std::string setup = core::kAgentSetupFileName;
  const struct {
    int32_t Kind;
    std::string Host;
    int ExitCode;
    std::string Program;
    std::vector<std::string> Arguments;
    std::string Password;
    // Rows: a remote upgrade that succeeds, one whose tool exits with 14, a local upgrade that
    // succeeds and one whose installer exits with 1.
    std::vector<std::string> Texts;
  } cases[] = {
      {core::dkRemoteUpgrade, kRemotePC, 0, remoteTool,
       {"\\\\REMOTEPC", "-h", "-u \"DOM\\admin\"", "-c", "-f", "\"HLAgentSetup.exe\"", "/VERYSILENT"}, password,
       {"Agent installation started", "Remote Agent upgrade started", "Remote Agent upgrade completed"}},
      {core::dkRemoteUpgrade, kRemotePC, 14, remoteTool,
       {"\\\\REMOTEPC", "-h", "-u \"DOM\\admin\"", "-c", "-f", "\"HLAgentSetup.exe\"", "/VERYSILENT"}, password,
       {"Agent installation started", "Remote Agent upgrade started", "Error =14 sudo refused the password",
        "Error - \"sudo refused the password\""}},
      {core::dkLocalUpgrade, kThisPC, 0, setup, {"/VERYSILENT"}, "",
       {"Agent installation started", "Agent upgrade started", "Agent installed"}},
      // Followed by a line on starting the old agent again, which depends on systemd.
      {core::dkLocalUpgrade, kThisPC, 1, setup, {"/VERYSILENT"}, "",
       {"Agent installation started", "Agent upgrade started", core::SetupFailedText(1)}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.Program + " exit " + std::to_string(row.ExitCode));
    WriteFakes(row.ExitCode);
    // Recordings from the previous row are removed so that the reads below reflect only this run.
    std::filesystem::remove(folder_ / (row.Program + ".args"));
    std::filesystem::remove(folder_ / (row.Program + ".stdin"));
    const std::size_t before = DeployLines().size();

    // The reply says that the agent has shut down for its upgrade; handling it is what runs the
    // programs. Only a remote row carries credentials.
    core::TAgentReplyRec reply;
    reply.ActionType = protocol::action::ShutdownForUpgrade;
    reply.AgentId = AgentId(row.Host);
    reply.DepType = row.Kind;
    reply.DepUserName = row.Password.empty() ? "" : "DOM\\admin";
    reply.DepPassword = row.Password;
    Core().HandleAgentReply(reply);

    std::vector<std::string> expected;
    for (const std::string& text : row.Texts) expected.push_back(Line(row.Host, text));
    const auto lines = WaitForNewDeployLines(before, expected.size());
    // Only the first expected lines are compared, because a failing local upgrade can log a
    // further line after them.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + std::min(lines.size(), expected.size())), expected);
    EXPECT_TRUE(LogHolds("Agent " + row.Host + " has shut down for upgrade"));
    const auto arguments = RecordedArguments(folder_ / row.Program);
    EXPECT_EQ(arguments, row.Arguments);
    // The password reaches the program on standard input, followed by a newline; a local upgrade
    // gets nothing there.
    EXPECT_EQ(ReadText(folder_ / (row.Program + ".stdin")), row.Password.empty() ? "" : row.Password + "\n");
    // The password appears in no argument; it travels only through standard input.
    for (const std::string& argument : arguments) EXPECT_EQ(argument.find("s3cret"), std::string::npos);
  }
  // Upgrades do not register the PC again, so it is still stored once after all rows.
  EXPECT_EQ(StoredAgentsNamed(kRemotePC), 1);
  EXPECT_TRUE(prompts_.Information.empty());
}

// The window's own check of the upgrade rights, with the remote tool refusing the sudo password:
// the log says why and that the agent keeps running, and no shut-down is queued.
class RealUpgradeCheckTest : public DeployProgressTest {
 protected:
  void SetUp() override {
    DeployProgressTest::SetUp();
    // Makes the window run its own rights check with the remote tool, instead of the scripted
    // answer.
    realUpgradeCheck_ = true;
    Start(false);
    Window().SetDeploymentFolder(folder_.path());
  }
  TempFolder folder_{"harlune-upgradecheck"};
};

TEST_F(RealUpgradeCheckTest, ARefusedSudoPasswordStopsTheUpgradeBeforeTheAgentIsAskedToShutDown) {
  Core().SetRunTimerOn(false);  // queued actions stay in the queue to be seen
  // The fake tool exits with 14 and prints a refusal line.
  WriteFakeProgram(folder_ / core::kRemoteToolFileName, 14, "psexec: sudo on REMOTEPC refused the password\n");
  wizardResult_ = {true, core::dkRemoteUpgrade, "", "DOM\\admin", "pw 3"};
  SelectAgents({kRemotePC});
  Action(A::UpgradeAgent)->trigger();
  // This is the last line of a refused check, so once it appears the check has finished.
  const std::string last = Line(kRemotePC, "The upgrade was not started: the agent keeps running");
  ASSERT_TRUE(WaitForLogLine(last));
  EXPECT_TRUE(LogHolds(Line(kRemotePC, "Error =14 sudo refused the password")));
  EXPECT_TRUE(QueuedUpgrades().empty());
  // The check runs the remote tool with "/CHECK" as its last argument.
  EXPECT_EQ(RecordedArguments(folder_ / core::kRemoteToolFileName).back(), "/CHECK");

  // Rights that hold: the shut-down is queued once the check has passed.
  WriteFakeProgram(folder_ / core::kRemoteToolFileName, 0);
  Action(A::UpgradeAgent)->trigger();
  // The check runs in the background, so the test polls for up to about 60 seconds until the
  // shut-down has been queued.
  for (int i = 0; i < 6000 && QueuedUpgrades().empty(); ++i) QTest::qWait(10);
  ASSERT_EQ(QueuedUpgrades().size(), 1u);
  // The queued request carries the password that the wizard returned.
  EXPECT_EQ(QueuedUpgrades()[0]->DepPassword, "pw 3");
  EXPECT_TRUE(LogHolds(Line(kRemotePC, "Rights for the upgrade checked: the agent is asked to shut down")));
}

TEST_F(RealDeploymentTest, ARemoteInstallationFromTheAddAgentActionRegistersTheNewPCOnce) {
  WriteFakes(0);
  wizardResult_ = {true, core::dkRemoteInstallation, "NEWPC", "DOM\\admin", "pw 2"};
  const std::size_t before = DeployLines().size();
  Action(A::AddAgent)->trigger();

  const std::vector<std::string> expected{Line("NEWPC", "Agent installation started"),
                                          Line("NEWPC", "Remote Agent installation started"),
                                          Line("NEWPC", "Remote Agent installation completed")};
  EXPECT_EQ(WaitForNewDeployLines(before, expected.size()), expected);
  EXPECT_EQ(StoredAgentsNamed("NEWPC"), 1);
  EXPECT_EQ(AgentRowsNamed("NEWPC"), 1);
  // The tool's first argument names the new PC, with two leading backslashes.
  EXPECT_EQ(RecordedArguments(folder_ / core::kRemoteToolFileName).front(), "\\\\NEWPC");
  // The wizard's password is passed on standard input, with a trailing newline.
  EXPECT_EQ(ReadText(folder_ / (std::string(core::kRemoteToolFileName) + ".stdin")), "pw 2\n");
}

}  // namespace
}  // namespace harlune::testing
