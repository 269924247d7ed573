#include <QTimer>

#include <gtest/gtest.h>

#include "console/ui/DeploymentWizard.h"

namespace harlune::ui {
namespace {

// Both programs present unless a test says otherwise, every host answering, agents as the test
// lists them; a page opened is remembered with the number of boxes shown before it.
struct Environment : core::TDeployWizardEnvironment {
  explicit Environment(const TScriptedMessageBoxes& shown) : boxes(shown) {}
  const TScriptedMessageBoxes& boxes;
  std::vector<std::string> agents;
  std::string savedUser;
  bool filesPresent = true;
  int setupExitCode = 0;
  std::vector<std::pair<std::string, std::size_t>> opened;
  bool AgentExists(const std::string& name) override {
    return std::find(agents.begin(), agents.end(), name) != agents.end();
  }
  void AddAgent(const std::string& name) override { agents.push_back(name); }
  bool FileExists(const std::string&) override { return filesPresent; }
  bool CanGetRootRights() override { return true; }
  core::TSetupRun RunSetup(const std::string&) override { return {setupExitCode, ""}; }
  bool PingHost(const std::string&) override { return true; }
  void SaveDomainUser(const std::string& user) override { savedUser = user; }
  void OpenProductSite() override { opened.emplace_back("product", boxes.Shown().size()); }
  void OpenToolDownloadPage() override { opened.emplace_back("tool", boxes.Shown().size()); }
};

class DeploymentWizardTest : public ::testing::Test {
 protected:
  TScriptedMessageBoxes boxes;
  Environment environment{boxes};
};

TEST_F(DeploymentWizardTest, RemoteInstallationCompletesWithTheEnteredDetails) {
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
  EXPECT_EQ(boxes.LastText(), "Please enter a PC Name to deply Harlune Agent to");
  wizard.edtPCName->setText(" pc7 ");
  wizard.edtPassword->setText("pw");
  wizard.actNextExecute();
  EXPECT_EQ(wizard.nbMain->currentIndex(), 2);
  EXPECT_EQ(wizard.btnNext->text(), "Close");
  EXPECT_EQ(environment.savedUser, "DOM\\last");
  QTimer::singleShot(0, &wizard, [&] { wizard.actNextExecute(); });
  const auto result = wizard.Execute();
  EXPECT_TRUE(result.Completed);
  EXPECT_EQ(result.Kind, core::dkRemoteInstallation);
  EXPECT_EQ(result.PCName, "PC7");
  EXPECT_EQ(result.UserName, "DOM\\last");
  EXPECT_EQ(result.Password, "pw");
}

TEST_F(DeploymentWizardTest, UpgradeOpensOnTheRemotePageAndCancelCompletesNothing) {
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
    EXPECT_EQ(environment.opened, (std::vector<std::pair<std::string, std::size_t>>{{c.Page, 1u}}));
    EXPECT_EQ(wizard.nbMain->currentIndex(), 0);
  }
}

TEST_F(DeploymentWizardTest, AFailedLocalInstallationGoesToTheCallersErrorHandler) {
  environment.setupExitCode = 5;
  TfrmAgentDeploymentWizard wizard(nullptr, boxes, environment, "/opt/console/", "ME", core::dkNone, "", "");
  std::vector<std::string> errors;
  wizard.SetErrorHandler([&errors](const std::exception& error) { errors.emplace_back(error.what()); });
  wizard.rbLocalinstallation->setChecked(true);
  wizard.actNextExecute();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("Unable to run - \"HLAgentSetup.exe - Error =5 ", 0), 0u) << errors[0];
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(wizard.nbMain->currentIndex(), 0);
}

TEST_F(DeploymentWizardTest, AgentInstalledOnThisPcIsAddedOnce) {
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
