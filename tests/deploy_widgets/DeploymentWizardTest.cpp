/*
 * Tests the deployment wizard through its widgets and actions. A recorder of scripted message
 * boxes and an Environment stub stand in for the machine. Page 0 of nbMain holds the choice, page
 * 1 the remote details, and page 2 the end. Next on page 1 starts the host ping from HostPing off
 * the window's thread; PingCheckUnderWay reports it, and the tests wait with QTest::qWaitFor so
 * the event loop delivers the answer. Execute returns only when the dialog closes, so its clicks
 * are queued with QTimer::singleShot(0, ...) and run inside Execute's loop.
 */
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <iostream>
#include <memory>
#include <mutex>

#include "console/ui/DeploymentWizard.h"

namespace harlune::ui {
namespace {

// A ping that answers only once the test lets it (or is told to stop); it says when it has started.
struct HeldPing {
  std::mutex lock;
  std::condition_variable changed;
  // The ping's thread and the test share these flags, always under lock.
  bool started = false, letGo = false, stopped = false;
  // The ping holds the shared_ptr, so the state outlives the wizard. It waits in 20 ms slices
  // because the atomic stop flag does not notify the condition variable. It always answers true.
  static core::THostPing For(const std::shared_ptr<HeldPing>& held) {
    return [held](const std::string&, const std::atomic<bool>& stop) {
      std::unique_lock<std::mutex> hold(held->lock);
      held->started = true;
      while (!held->letGo && !stop) held->changed.wait_for(hold, std::chrono::milliseconds(20));
      // This is true only when the wait ended through stop rather than letGo.
      held->stopped = stop;
      held->changed.notify_all();
      return true;
    };
  }
  bool Started() {
    const std::lock_guard<std::mutex> hold(lock);
    return started;
  }
};

// Both programs present unless a test says otherwise, every host answering (or the held ping),
// agents as the test lists them; a page opened is remembered with the number of boxes shown before it.
struct Environment : core::TDeployWizardEnvironment {
  explicit Environment(const TScriptedMessageBoxes& shown) : boxes(shown) {}
  const TScriptedMessageBoxes& boxes;
  std::vector<std::string> agents;
  std::string savedUser;
  bool filesPresent = true;
  int setupExitCode = 0;
  // Each opened page is stored with the number of boxes shown before it. {"tool", 1} means one box
  // came first.
  std::vector<std::pair<std::string, std::size_t>> opened;
  bool AgentExists(const std::string& name) override {
    return std::find(agents.begin(), agents.end(), name) != agents.end();
  }
  void AddAgent(const std::string& name) override { agents.push_back(name); }
  // Any path exists or none does, as filesPresent says.
  bool FileExists(const std::string&) override { return filesPresent; }
  bool CanGetRootRights() override { return true; }
  core::TSetupRun RunSetup(const std::string&) override { return {setupExitCode, ""}; }
  bool pingAnswers = true;
  std::shared_ptr<HeldPing> held;
  core::THostPing HostPing() override {
    if (held) return HeldPing::For(held);
    // The answer is captured by value when the wizard asks for the ping.
    return [answers = pingAnswers](const std::string&, const std::atomic<bool>&) { return answers; };
  }
  void SaveDomainUser(const std::string& user) override { savedUser = user; }
  void OpenProductSite() override { opened.emplace_back("product", boxes.Shown().size()); }
  void OpenToolDownloadPage() override { opened.emplace_back("tool", boxes.Shown().size()); }
};

class DeploymentWizardTest : public ::testing::Test {
 protected:
  TScriptedMessageBoxes boxes;
  // environment binds a reference to boxes, which is declared first and therefore built first.
  Environment environment{boxes};
};

TEST_F(DeploymentWizardTest, RemoteInstallationCompletesWithTheEnteredDetails) {
  // dkNone opens the choice page. "DOM\\last" fills the user field and is the user returned at the
  // end.
  TfrmAgentDeploymentWizard wizard(nullptr, boxes, environment, "/opt/console/", "ME", core::dkNone, "", "DOM\\last");
  EXPECT_EQ(wizard.windowTitle(), "Harlune Agent - Deployment Wizard");
  EXPECT_EQ(wizard.edtUsername->text(), "DOM\\last");
  EXPECT_FALSE(wizard.btnNext->isEnabled());
  EXPECT_FALSE(wizard.btnBack->isEnabled());
  wizard.rbRemoteInstalltion->setChecked(true);
  EXPECT_TRUE(wizard.btnNext->isEnabled());
  wizard.actNextExecute();
  EXPECT_EQ(wizard.nbMain->currentIndex(), 1);
  EXPECT_EQ(wizard.lblTitleDesc->text(), "Please enter the details below, to perform a remote install");
  wizard.actNextExecute();
  // Next with an empty PC name shows this box and stays on page 1.
  EXPECT_EQ(boxes.LastText(), "Please enter a PC Name to deply Harlune Agent to");
  // The name is trimmed and upper-cased: " pc7 " becomes "PC7" in the result.
  wizard.edtPCName->setText(" pc7 ");
  wizard.edtPassword->setText("pw");
  wizard.actNextExecute();
  // Events are processed for up to 30 s so the ping's answer can arrive on the window's thread.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !wizard.PingCheckUnderWay(); }, 30000));
  EXPECT_EQ(wizard.nbMain->currentIndex(), 2);
  EXPECT_EQ(wizard.btnNext->text(), "Close");
  EXPECT_EQ(environment.savedUser, "DOM\\last");
  // The queued call presses Close once Execute's loop is running.
  QTimer::singleShot(0, &wizard, [&] { wizard.actNextExecute(); });
  const auto result = wizard.Execute();
  EXPECT_TRUE(result.Completed);
  EXPECT_EQ(result.Kind, core::dkRemoteInstallation);
  EXPECT_EQ(result.PCName, "PC7");
  EXPECT_EQ(result.UserName, "DOM\\last");
  EXPECT_EQ(result.Password, "pw");
}

// The remote page's ping runs off the window's thread: the wizard shows that it checks, its event
// loop turns meanwhile, and Cancel closes it at once while the ping is still under way (a host
// that never answers), telling the check to stop.
TEST_F(DeploymentWizardTest, CancelDuringAPingThatNeverAnswersClosesTheWizardAtOnce) {
  environment.held = std::make_shared<HeldPing>();
  TfrmAgentDeploymentWizard wizard(nullptr, boxes, environment, "/opt/console/", "ME", core::dkNone, "", "DOM\\bob");
  QElapsedTimer sinceCancel;
  QTimer poll;
  // The whole script runs inside Execute's event loop, so the ping's progress can be seen.
  QTimer::singleShot(0, &wizard, [&] {
    wizard.rbRemoteInstalltion->setChecked(true);
    wizard.btnNext->click();
    wizard.edtPCName->setText("pc7");
    wizard.edtPassword->setText("pw");
    wizard.btnNext->click();
    // While the check runs, every control but Cancel is disabled.
    EXPECT_TRUE(wizard.PingCheckUnderWay());
    EXPECT_TRUE(wizard.lblChecking->isVisible());
    EXPECT_EQ(wizard.lblChecking->text(), "Checking that pc7 answers ping...");
    EXPECT_FALSE(wizard.btnNext->isEnabled());
    EXPECT_FALSE(wizard.btnBack->isEnabled());
    EXPECT_FALSE(wizard.edtPassword->isEnabled());
    EXPECT_TRUE(wizard.btnCancel->isEnabled());
    wizard.btnNext->click();  // a second Next while it checks starts nothing
    // A timer of the window's event loop sees the ping under way on its own thread.
    QObject::connect(&poll, &QTimer::timeout, &wizard, [&] {
      // Cancel waits until the ping has really started on its thread, so it lands while the ping
      // is in flight.
      if (!environment.held->Started()) return;
      poll.stop();
      // The timer starts just before the click and is read right after Execute returns, measuring
      // how long closing took.
      sinceCancel.start();
      wizard.btnCancel->click();
    });
    poll.start(10);
  });
  const auto result = wizard.Execute();
  const qint64 closedAfter = sinceCancel.elapsed();
  EXPECT_FALSE(result.Completed);
  EXPECT_EQ(result.Password, "");
  {
    std::unique_lock<std::mutex> hold(environment.held->lock);
    // letGo is never set, so the ping can end only through the stop flag.
    EXPECT_FALSE(environment.held->letGo);
    // The check was told to stop and ends without its answer changing anything.
    EXPECT_TRUE(environment.held->changed.wait_for(hold, std::chrono::seconds(30), [&] { return environment.held->stopped; }));
  }
  QTest::qWait(50);  // a late answer would arrive through the event loop
  // No box and still page 1: the answer that came after Cancel changed nothing.
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(wizard.nbMain->currentIndex(), 1);
  std::cout << "Cancel closed the wizard " << closedAfter << " ms after the click\n";
}

TEST_F(DeploymentWizardTest, AHostThatDoesNotAnswerIsRefusedOnceTheCheckEnds) {
  environment.pingAnswers = false;
  TfrmAgentDeploymentWizard wizard(nullptr, boxes, environment, "/opt/console/", "ME", core::dkNone, "", "DOM\\bob");
  wizard.rbRemoteInstalltion->setChecked(true);
  wizard.actNextExecute();
  wizard.edtPCName->setText("pc7");
  wizard.edtPassword->setText("pw");
  wizard.actNextExecute();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !wizard.PingCheckUnderWay(); }, 30000));
  // A ping answering false gives this box, and the page stays open for another try.
  EXPECT_EQ(boxes.LastText(), "Unable to ping the host: pc7\r\rPlease check host, and try again");
  EXPECT_EQ(wizard.nbMain->currentIndex(), 1);
  // The checking label is hidden again, and the password and Next are enabled once more.
  EXPECT_TRUE(wizard.lblChecking->isHidden());
  EXPECT_TRUE(wizard.edtPassword->isEnabled());
  EXPECT_TRUE(wizard.btnNext->isEnabled());
}

TEST_F(DeploymentWizardTest, UpgradeOpensOnTheRemotePageAndCancelCompletesNothing) {
  // For dkRemoteUpgrade the wizard opens on page 1. No PC name is needed there, so its field is
  // disabled.
  TfrmAgentDeploymentWizard wizard(nullptr, boxes, environment, "/opt/console/", "ME", core::dkRemoteUpgrade, "", "");
  EXPECT_EQ(wizard.nbMain->currentIndex(), 1);
  EXPECT_EQ(wizard.edtPCName->text(), "Not required");
  EXPECT_FALSE(wizard.edtPCName->isEnabled());
  EXPECT_EQ(wizard.edtPassword->echoMode(), QLineEdit::Password);
  wizard.actBackExecute();
  EXPECT_EQ(wizard.nbMain->currentIndex(), 0);
  QTimer::singleShot(0, &wizard, [&] { wizard.btnCancel->click(); });
  EXPECT_FALSE(wizard.Execute().Completed);
}

TEST_F(DeploymentWizardTest, AMissingProgramIsReportedBeforeItsWebPageOpens) {
  environment.filesPresent = false;
  // Each case pairs a choice, given as a pointer to the wizard's member, with the page that should
  // open for it.
  const struct {
    QRadioButton* TfrmAgentDeploymentWizard::*Choice;
    const char* Page;
  } cases[] = {{&TfrmAgentDeploymentWizard::rbLocalinstallation, "product"},
               {&TfrmAgentDeploymentWizard::rbRemoteInstalltion, "tool"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Page);
    boxes.Clear();
    environment.opened.clear();
    TfrmAgentDeploymentWizard wizard(nullptr, boxes, environment, "/opt/console/", "ME", core::dkNone, "", "");
    (wizard.*c.Choice)->setChecked(true);
    wizard.actNextExecute();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // Exactly one page opens, and only after the one box has been shown.
    EXPECT_EQ(environment.opened, (std::vector<std::pair<std::string, std::size_t>>{{c.Page, 1u}}));
    EXPECT_EQ(wizard.nbMain->currentIndex(), 0);
  }
}

TEST_F(DeploymentWizardTest, AFailedLocalInstallationGoesToTheCallersErrorHandler) {
  environment.setupExitCode = 5;
  TfrmAgentDeploymentWizard wizard(nullptr, boxes, environment, "/opt/console/", "ME", core::dkNone, "", "");
  std::vector<std::string> errors;
  // A failed setup reaches the handler as an exception, and no box is shown.
  wizard.SetErrorHandler([&errors](const std::exception& error) { errors.emplace_back(error.what()); });
  wizard.rbLocalinstallation->setChecked(true);
  wizard.actNextExecute();
  ASSERT_EQ(errors.size(), 1u);
  // This is a prefix check, since the message goes on past the exit code.
  EXPECT_EQ(errors[0].rfind("Unable to run - \"HLAgentSetup.exe - Error =5 ", 0), 0u) << errors[0];
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(wizard.nbMain->currentIndex(), 0);
}

TEST_F(DeploymentWizardTest, AgentInstalledOnThisPcIsAddedOnce) {
  // Both wizards share one Environment. On the second run AgentExists finds "ME", so it is not
  // added again.
  for (int run = 0; run < 2; ++run) {
    TfrmAgentDeploymentWizard wizard(nullptr, boxes, environment, "/opt/console/", "ME", core::dkNone, "", "");
    wizard.rbAgentAlreadyInstalled->setChecked(true);
    wizard.actNextExecute();
    wizard.chkAgentINstalledLocally->setChecked(true);
    wizard.actNextExecute();
    EXPECT_EQ(wizard.nbMain->currentIndex(), 2);
  }
  EXPECT_EQ(environment.agents, std::vector<std::string>{"ME"});
}

}  // namespace
}  // namespace harlune::ui
