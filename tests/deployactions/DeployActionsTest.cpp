// The add-agent and upgrade-agent actions and the job dialog's add-agent button on the real
// window, with a scripted wizard and a recorded deployment starter.
#include <QApplication>
#include <QTimer>

#include "console/core/DeployToolTexts.h"
#include "tests/deployactions/DeployActionsFixture.h"

namespace harlune::testing {
namespace {

using A = core::TMainAction;

class DeployActionsTest : public DeployActionsFixture {
 protected:
  void SetUp() override {
    DeployActionsFixture::SetUp();
    Start(true);
  }

  // Scripts the next wizard run to finish with the given kind and PC name and fixed credentials,
  // "DOM\\admin" and "pw 1", which the expectations below compare against.
  void Completed(int32_t kind, const std::string& pcName) {
    wizardResult_ = {true, kind, pcName, "DOM\\admin", "pw 1"};
  }
};

TEST_F(DeployActionsTest, AddAgentRefreshesTheAgentsAndStartsOnlyRemoteKinds) {
  // One row per wizard outcome: whether the add action must reload the agent list and whether a
  // deployment must be started for that kind. Only the two remote kinds start one, and a cancelled
  // wizard does neither.
  const struct {
    bool Completed;
    int32_t Kind;
    bool Refreshed;
    bool ThreadStarted;
  } cases[] = {
      {true, core::dkLocalInstallation, true, false},  {true, core::dkAgentAlreadyInstalled, true, false},
      {true, core::dkRemoteInstallation, true, true},  {true, core::dkRemoteUpgrade, true, true},
      {false, core::dkRemoteInstallation, false, false},
  };
  ASSERT_TRUE(Action(A::AddAgent)->isEnabled());
  for (const auto& row : cases) {
    SCOPED_TRACE(std::to_string(row.Kind) + (row.Completed ? " completed" : " cancelled"));
    // The recorders are reset for each row so that the expectations see only what this row's
    // trigger did.
    started_.clear();
    wizardCalls_.clear();
    Completed(row.Kind, "PC7");
    // Completed() always sets the flag to true, so it is overridden here; this is how the last row
    // cancels the wizard.
    wizardResult_.Completed = row.Completed;
    // An agent stored behind the window's back shows only after a reload of the agent list.
    AddAgentNamedInDatabase("BEHIND" + std::to_string(row.Kind) + (row.Completed ? "C" : "X"));
    Action(A::AddAgent)->trigger();

    // The add wizard is opened exactly once for every row, with no preset kind and an empty PC
    // name.
    EXPECT_EQ(wizardCalls_, (std::vector<TWizardCall>{{core::dkNone, ""}}));
    // A reload shows the new agent in exactly one row; without a reload its name is nowhere in the
    // list, so the count is 0.
    EXPECT_EQ(AgentRowsNamed("BEHIND" + std::to_string(row.Kind) + (row.Completed ? "C" : "X")), row.Refreshed ? 1 : 0);
    if (row.ThreadStarted) {
      // The deployment starts with the PC name and credentials the wizard returned and with the
      // chosen kind.
      EXPECT_EQ(started_, (std::vector<TStartedDeployment>{{"PC7", "DOM\\admin", "pw 1", row.Kind}}));
    } else {
      EXPECT_TRUE(started_.empty());
    }
  }
  // Adding an agent never queues an upgrade and shows no information prompt, not even when the
  // wizard is cancelled.
  EXPECT_TRUE(QueuedUpgrades().empty());
  EXPECT_TRUE(prompts_.Information.empty());
}

TEST_F(DeployActionsTest, UpgradingOnlyThisPCQueuesALocalUpgradeWithoutTheWizard) {
  SelectAgents({kThisPC});
  ASSERT_TRUE(Action(A::UpgradeAgent)->isEnabled());
  Action(A::UpgradeAgent)->trigger();

  // An upgrade of this PC alone needs no remote credentials, so the wizard is not opened at all.
  EXPECT_TRUE(wizardCalls_.empty());
  const auto upgrades = QueuedUpgrades();
  ASSERT_EQ(upgrades.size(), 1u);
  EXPECT_EQ(upgrades[0]->DepType, core::dkLocalUpgrade);
  EXPECT_EQ(upgrades[0]->AgentName, kThisPC);
  // The queued action carries the agent's database id as well as its name.
  EXPECT_EQ(upgrades[0]->AgentId, AgentId(kThisPC));
  EXPECT_EQ(upgrades[0]->DepUserName, "");
  EXPECT_EQ(upgrades[0]->DepPassword, "");
  // Queuing is all the action does; nothing is started at this point.
  EXPECT_TRUE(started_.empty());
}

// Without root rights the installer could not run after the agent has shut down: nothing is
// stopped, and the user is told why.
TEST_F(DeployActionsTest, WithoutRootRightsThisPCsAgentIsNotStoppedForAnUpgrade) {
  // The rows below run as if the console had no root rights.
  rootRights_ = false;
  const struct {
    std::vector<std::string> selected;
    bool refused;
  } cases[] = {{{kThisPC}, true}, {{kRemotePC, kThisPC}, true}, {{kRemotePC}, false}};
  // The wizard would complete a remote upgrade, so an empty queue on a refused row can only come
  // from the refusal.
  wizardResult_ = {true, core::dkRemoteUpgrade, "", "DOM\\admin", "pw"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selected.size());
    informed_.clear();
    wizardCalls_.clear();
    SelectAgents(c.selected);
    Action(A::UpgradeAgent)->trigger();
    // A refusal shows the root-rights text exactly once; a row that goes ahead shows nothing.
    EXPECT_EQ(informed_, c.refused ? std::vector<std::string>{core::kRootRightsNeededText} : std::vector<std::string>{});
    // The refusal comes before the wizard, so refused rows never open it.
    EXPECT_EQ(wizardCalls_.empty(), c.refused);
    EXPECT_EQ(QueuedUpgrades().empty(), c.refused);
    // The queue is emptied so the next row starts from nothing.
    Core().ActionQueue.Clear();
  }
}

TEST_F(DeployActionsTest, UpgradingThisPCWithARemoteOneAsksOnceAndQueuesBothInRowOrder) {
  SelectAgents({kRemotePC, kThisPC});
  // The PC name is ignored, because an upgrade takes its targets from the selected rows, not from
  // the wizard.
  Completed(core::dkRemoteUpgrade, "NOT USED");
  Action(A::UpgradeAgent)->trigger();

  // With a remote agent among the selection the wizard opens once, preset to a remote upgrade.
  EXPECT_EQ(wizardCalls_, (std::vector<TWizardCall>{{core::dkRemoteUpgrade, ""}}));
  // The expected order follows the rows of the list, not the order of the clicks.
  std::vector<std::string> rowOrder;
  // Collects the selected rows from top to bottom.
  QTreeWidget* list = Window().AgentListView();
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->isSelected()) rowOrder.push_back(list->topLevelItem(i)->text(0).toStdString());
  ASSERT_EQ(rowOrder, (std::vector<std::string>{kThisPC, kRemotePC}));  // selected the other way round
  const auto upgrades = QueuedUpgrades();
  ASSERT_EQ(upgrades.size(), 2u);
  for (std::size_t i = 0; i < upgrades.size(); ++i) {
    SCOPED_TRACE(rowOrder[i]);
    EXPECT_EQ(upgrades[i]->AgentName, rowOrder[i]);
    EXPECT_EQ(upgrades[i]->AgentId, AgentId(rowOrder[i]));
    // The two agents share the wizard's credentials, but each gets its own kind: local for this
    // PC, remote for the other.
    EXPECT_EQ(upgrades[i]->DepType, rowOrder[i] == kThisPC ? core::dkLocalUpgrade : core::dkRemoteUpgrade);
    EXPECT_EQ(upgrades[i]->DepUserName, "DOM\\admin");
    EXPECT_EQ(upgrades[i]->DepPassword, "pw 1");
  }
  EXPECT_TRUE(started_.empty());  // the thread starts when the agent has answered
}

// The rights an upgrade needs are tried first; when they do not hold no agent is asked to shut down.
TEST_F(DeployActionsTest, AnAgentIsOnlyAskedToShutDownWhenTheUpgradeRightsHold) {
  Completed(core::dkRemoteUpgrade, "");
  for (const bool hold : {true, false}) {
    SCOPED_TRACE(hold ? "rights hold" : "rights refused");
    // Decides whether the scripted rights check passes for this round.
    upgradeRightsHold_ = hold;
    checkedUpgrades_.clear();
    SelectAgents({kRemotePC, kThisPC});
    Action(A::UpgradeAgent)->trigger();
    // The check is made for every selected agent in row order, each with its own kind, whether the
    // rights hold or not.
    EXPECT_EQ(checkedUpgrades_, (std::vector<TStartedDeployment>{{kThisPC, "DOM\\admin", "pw 1", core::dkLocalUpgrade},
                                                                 {kRemotePC, "DOM\\admin", "pw 1", core::dkRemoteUpgrade}}));
    // Only when the rights hold are both shut-down requests queued.
    EXPECT_EQ(QueuedUpgrades().size(), hold ? 2u : 0u);
    Core().ActionQueue.Clear();
  }
}

TEST_F(DeployActionsTest, ACancelledUpgradeWizardQueuesNothing) {
  SelectAgents({kRemotePC});
  // A default-constructed result stands for a wizard that was not completed.
  wizardResult_ = {};
  Action(A::UpgradeAgent)->trigger();
  // The wizard was opened once, so the empty queue comes from the cancel alone.
  EXPECT_EQ(wizardCalls_.size(), 1u);
  EXPECT_TRUE(QueuedUpgrades().empty());
}

TEST_F(DeployActionsTest, TheRunTimerIsPausedDuringTheWizardAndRestoredAlsoAfterAnError) {
  Completed(core::dkRemoteUpgrade, "");
  const struct {
    const char* Name;
    A Action;
    bool Throws;
  } cases[] = {{"add", A::AddAgent, false},
               {"add failing", A::AddAgent, true},
               {"upgrade", A::UpgradeAgent, false},
               {"upgrade failing", A::UpgradeAgent, true}};
  // Every row runs once with the run timer on and once with it off before the action.
  for (const bool timerOn : {true, false}) {
    for (const auto& row : cases) {
      SCOPED_TRACE(std::string(row.Name) + (timerOn ? ", timer on" : ", timer off"));
      SelectAgents({kRemotePC});  // a completed add reloads the agent list, which drops the selection
      Core().SetRunTimerOn(timerOn);
      runTimerDuringWizard_.clear();
      prompts_.Information.clear();
      // Makes the scripted wizard throw instead of returning.
      wizardThrows_ = row.Throws;
      Action(row.Action)->trigger();
      // The timer state is sampled once inside the wizard, and it must be off there, whatever it
      // was before.
      EXPECT_EQ(runTimerDuringWizard_, std::vector<bool>{false});
      // Afterwards the timer is back in its earlier state, also after a throw.
      EXPECT_EQ(Core().tmrRunJobs.isActive(), timerOn);
      // A thrown error reaches the user as exactly one information prompt, and that prompt carries
      // the exception's text.
      ASSERT_EQ(prompts_.Information.size(), row.Throws ? 1u : 0u);
      if (row.Throws) {
        EXPECT_NE(prompts_.Information[0].find("wizard failed"), std::string::npos);
      }
    }
  }
  // Left off so that no timer keeps running once the test has ended.
  Core().SetRunTimerOn(false);
}

TEST_F(DeployActionsTest, TheJobDialogsAddAgentButtonRunsTheSameDeployment) {
  // The handler the window gives to the job dialog for its add-agent button.
  auto handler = Window().JobDialogAddAgentHandler();
  const struct {
    bool Completed;
    int32_t Kind;
    bool ThreadStarted;
  } cases[] = {{true, core::dkAgentAlreadyInstalled, false}, {true, core::dkRemoteInstallation, true}, {false, 0, false}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.Kind);
    started_.clear();
    wizardCalls_.clear();
    Completed(row.Kind, "PC8");
    wizardResult_.Completed = row.Completed;
    // The handler returns whether the wizard was completed; it is handed the settings, the
    // database and this computer's name.
    EXPECT_EQ(handler(*Core().Settings, Db(), Core().ThisComputerName), row.Completed);
    EXPECT_EQ(wizardCalls_, (std::vector<TWizardCall>{{core::dkNone, ""}}));
    // As with the add action, only a remote kind starts a deployment.
    EXPECT_EQ(started_.size(), row.ThreadStarted ? 1u : 0u);
    if (row.ThreadStarted) {
      EXPECT_EQ(started_[0], (TStartedDeployment{"PC8", "DOM\\admin", "pw 1", row.Kind}));
    }
  }
}

// The window's own wizard over the real database: registering an agent installed by hand.
TEST_F(DeployActionsFixture, TheRealWizardRegistersAnAgentInstalledByHand) {
  StartWindow();
  bool wizardSeen = false;
  // The single-shot timer fires only once the modal wizard's event loop is running, because the
  // trigger below does not return until the wizard has closed.
  QTimer::singleShot(0, &Window(), [&] {
    auto* wizard = dynamic_cast<ui::TfrmAgentDeploymentWizard*>(QApplication::activeModalWidget());
    // Nothing else would close a wizard that was never found, so the function just returns and the
    // expectations below fail.
    if (wizard == nullptr) return;  // the test fails below
    wizardSeen = true;
    wizard->rbAgentAlreadyInstalled->setChecked(true);
    wizard->actNextExecute();
    // The name is padded with spaces; the expectations for "HANDPC" show that the wizard trims
    // them.
    wizard->edtPCNameAlreadyInstalled->setText(" HANDPC ");
    wizard->actNextExecute();
    wizard->actNextExecute();  // "Close"
  });
  Action(core::TMainAction::AddAgent)->trigger();
  EXPECT_TRUE(wizardSeen);
  // The agent is stored once in the database and is shown in one row of the reloaded list.
  EXPECT_EQ(StoredAgentsNamed("HANDPC"), 1);
  EXPECT_EQ(AgentRowsNamed("HANDPC"), 1);
  EXPECT_TRUE(prompts_.Information.empty());
}

}  // namespace
}  // namespace harlune::testing
