#include <QTimer>

#include <gtest/gtest.h>

#include "console/ui/DeploymentWizard.h"

namespace harlune::ui {
namespace {

// Both programs present, every host answering, agents as the test lists them.
struct Environment : core::TDeployWizardEnvironment {
  std::vector<std::string> agents;
  std::string savedUser;
  bool AgentExists(const std::string& name) override {
    return std::find(agents.begin(), agents.end(), name) != agents.end();
  }
  void AddAgent(const std::string& name) override { agents.push_back(name); }
  bool FileExists(const std::string&) override { return true; }
  int RunSetup(const std::string&) override { return 0; }
  bool PingHost(const std::string&) override { return true; }
  void SaveDomainUser(const std::string& user) override { savedUser = user; }
  void OpenProductSite() override {}
  void OpenToolDownloadPage() override {}
};

class DeploymentWizardTest : public ::testing::Test {
 protected:
  TScriptedMessageBoxes boxes;
  Environment environment;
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
