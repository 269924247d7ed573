/*
 * Drives TDeployWizardRules page by page against a FakeEnvironment and checks where each call
 * lands: the page, the control that gets focus, the message shown and the web page the window
 * should open afterwards. Each step comes from Next, which returns a TDeployWizardStep. The rules
 * never ping and never open pages themselves; they hand PingHost or OpenAfter back, and the test
 * answers a ping through PingAnswered. The fake records each setup run, each page opened and the
 * saved domain user, so tests can check that refused input adds, runs or saves nothing. Length
 * limits are tried at exactly the limit and one past it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "console/core/DeployToolTexts.h"
#include "console/core/FieldColumns.h"
#include "console/core/DeploymentRulesWizard.h"

namespace harlune::core {
namespace {

// Files, agents and hosts as a test arranges them; remembers what the wizard did.
struct FakeEnvironment : TDeployWizardEnvironment {
  // Paths that FileExists reports as present; tests fill it with the install folder plus
  // HLAgentSetup.exe and psexec.exe.
  std::set<std::string> files;
  // Agent names that AgentExists searches; AddAgent appends without checking, so an agent added
  // twice would show up here as a repeated entry.
  std::vector<std::string> agents;
  // Every RunSetup call returns this exit code and error text; a nonzero code makes a local
  // installation throw.
  int setupExitCode = 0;
  std::string setupErrors;
  bool rootRights = true;
  // ran lists each path given to RunSetup, and opened names each web page opened through the
  // environment, which the rules are expected to leave empty.
  std::vector<std::string> ran, opened;
  std::string savedUser;
  bool AgentExists(const std::string& name) override {
    return std::find(agents.begin(), agents.end(), name) != agents.end();
  }
  void AddAgent(const std::string& name) override { agents.push_back(name); }
  bool FileExists(const std::string& path) override { return files.count(path) > 0; }
  bool CanGetRootRights() override { return rootRights; }
  // Records the path before answering, so a test can see that no setup ran when root rights were
  // missing.
  TSetupRun RunSetup(const std::string& path) override {
    ran.push_back(path);
    return {setupExitCode, setupErrors};
  }
  // The rules never ping themselves: they ask the window to (TDeployWizardStep::PingHost).
  THostPing HostPing() override {
    // ADD_FAILURE marks the test failed but returns normally, so the rules still get an empty
    // answer and the test goes on.
    ADD_FAILURE() << "the rules pinged";
    return {};
  }
  void SaveDomainUser(const std::string& user) override { savedUser = user; }
  void OpenProductSite() override { opened.push_back("product"); }
  void OpenToolDownloadPage() override { opened.push_back("tool"); }
};

// Each test starts on wpStart with install folder /opt/console/, local PC name ME, kind dkNone and
// an empty input.
class DeploymentWizardRulesTest : public ::testing::Test {
 protected:
  FakeEnvironment environment;
  TDeployWizardRules wizard{"/opt/console/", "ME", dkNone, ""};
  TDeployWizardInput input;

  void HaveBothPrograms() { environment.files = {"/opt/console/HLAgentSetup.exe", "/opt/console/psexec.exe"}; }
  // Leaves the start page with the remote choice and both programs present; the step's focus is
  // edtPCName and the page becomes wpRemoteInstallation.
  TDeployWizardStep ToRemotePage() {
    HaveBothPrograms();
    input.Choice = TDeployChoice::RemoteInstallation;
    return wizard.Next(input, environment);
  }
};

// Next is disabled until a choice is made, and Back is not enabled on the start page.
TEST_F(DeploymentWizardRulesTest, StartPageButtons) {
  EXPECT_FALSE(wizard.NextEnabled(input));
  EXPECT_FALSE(wizard.BackEnabled());
  input.Choice = TDeployChoice::AgentAlreadyInstalled;
  EXPECT_TRUE(wizard.NextEnabled(input));
  EXPECT_EQ(wizard.Next(input, environment).Focus, "edtPCNameAlreadyInstalled");
  EXPECT_EQ(wizard.Page, wpAgentAlreadyInstalled);
  EXPECT_EQ(wizard.TitleDescription(), "Please enter the PC name below");
  wizard.Back();
  EXPECT_EQ(wizard.Page, wpStart);
}

// The remote runner is checked before the setup: with neither file present, the message names
// psexec.exe and points to the download page; only once it exists does the missing setup point to
// the product site. The wizard stays on wpStart until both are found.
TEST_F(DeploymentWizardRulesTest, RemoteInstallationNeedsTheToolFirstThenTheSetup) {
  input.Choice = TDeployChoice::RemoteInstallation;
  const auto noTool = wizard.Next(input, environment);
  // rfind with position 0 returns 0 only when Message starts with the text, so the rest of the
  // message is left unchecked.
  EXPECT_EQ(noTool.Message.rfind("Unable to find the file psexec.exe in the folder: /opt/console/", 0), 0U);
  EXPECT_EQ(noTool.OpenAfter, TDeployWebPage::ToolDownloadPage);
  environment.files = {"/opt/console/psexec.exe"};
  const auto noSetup = wizard.Next(input, environment);
  EXPECT_EQ(noSetup.Message.rfind("Unable to find the file HLAgentSetup.exe in the folder: ", 0), 0U);
  EXPECT_EQ(noSetup.OpenAfter, TDeployWebPage::ProductSite);
  // The window opens the page once the message is closed, not the checks before it.
  EXPECT_TRUE(environment.opened.empty());
  EXPECT_EQ(wizard.Page, wpStart);
  HaveBothPrograms();
  EXPECT_EQ(wizard.Next(input, environment).Focus, "edtPCName");
  EXPECT_EQ(wizard.Page, wpRemoteInstallation);
  EXPECT_EQ(wizard.Kind, dkRemoteInstallation);
}

// Each case leaves one field bad, and the focus shows which check refused it: a blank name, a
// blank user, a blank password, a name that starts like an option or holds a shell character, and
// a password that is too long.
TEST_F(DeploymentWizardRulesTest, RemotePageChecksInOrder) {
  ToRemotePage();
  const struct {
    const char* pcName;
    const char* user;
    const char* password;
    const char* focus;
  } cases[] = {
      {"  ", "bob", "pw", "edtPCName"},
      {"PC7", " ", "pw", "edtUsername"},
      {"PC7", "bob", "  ", "edtPassword"},
      {"-oProxy", "bob", "pw", "edtPCName"},
      {"pc;rm", "bob", "pw", "edtPCName"},
      {"PC7", "bob", "p", "edtPassword"},  // one character more than sudo reads, below
  };
  for (const auto& c : cases) {
    input.PCName = c.pcName;
    input.UserName = c.user;
    // The marker "p" becomes 1024 characters, one past the 1023 that sudo reads.
    input.Password = std::string(c.password) == "p" ? std::string(1024, 'p') : c.password;
    const auto step = wizard.Next(input, environment);
    EXPECT_FALSE(step.Message.empty()) << c.pcName;
    EXPECT_EQ(step.Focus, c.focus) << c.pcName;
    // While the form is refused, no ping is asked for.
    EXPECT_TRUE(step.PingHost.empty());
    EXPECT_EQ(wizard.Page, wpRemoteInstallation);
  }
  // A refused form never gets as far as saving the domain user.
  EXPECT_EQ(environment.savedUser, "");
}

// A password longer than sudo reads is refused before anything is added or run, for an
// installation and for an upgrade; one of exactly that length goes on.
TEST_F(DeploymentWizardRulesTest, APasswordLongerThanSudoReadsIsRefused) {
  // A dkNone wizard needs one Next to leave the start page and a second to check the form; a
  // dkRemoteUpgrade wizard opens on the remote page, so one Next reaches the check.
  const struct {
    int32_t kind;
    std::size_t length;
    bool refused;
  } cases[] = {{dkNone, 1023, false}, {dkNone, 1024, true}, {dkNone, 4200, true},
               {dkRemoteUpgrade, 1023, false}, {dkRemoteUpgrade, 4200, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.length));
    TDeployWizardRules rules{"/opt/console/", "ME", c.kind, ""};
    HaveBothPrograms();
    input = {TDeployChoice::RemoteInstallation, "pc7", "DOM\\bob", std::string(c.length, 'x'), "", false};
    if (c.kind == dkNone) rules.Next(input, environment);
    const auto step = rules.Next(input, environment);
    if (c.refused) {
      EXPECT_EQ(step.Message, "The password is too long: sudo reads at most 1023 characters of it");
      EXPECT_EQ(step.Focus, "edtPassword");
      EXPECT_EQ(rules.Page, wpRemoteInstallation);
      EXPECT_TRUE(step.PingHost.empty());
    } else {
      EXPECT_TRUE(step.Message.empty());
      // An accepted installation only asks for a ping and stays on its page, while an upgrade
      // skips the ping and goes straight to wpAllComplete.
      EXPECT_EQ(step.PingHost, c.kind == dkNone ? "pc7" : "");
      EXPECT_EQ(rules.Page, c.kind == dkNone ? wpRemoteInstallation : wpAllComplete);
    }
  }
}

// Fields are trimmed, so " pc7 " is pinged as pc7. A failed ping keeps the page and clears the
// stored password, yet the trimmed domain user is still saved.
TEST_F(DeploymentWizardRulesTest, UnreachableHostIsRefused) {
  ToRemotePage();
  input = {TDeployChoice::RemoteInstallation, " pc7 ", " DOM\\bob ", " pw ", "", false};
  EXPECT_EQ(wizard.Next(input, environment).PingHost, "pc7");
  EXPECT_EQ(wizard.Page, wpRemoteInstallation);
  // "\r\r" separates the two parts of the message.
  EXPECT_EQ(wizard.PingAnswered(false, environment).Message, "Unable to ping the host: pc7\r\rPlease check host, and try again");
  EXPECT_EQ(wizard.Page, wpRemoteInstallation);
  EXPECT_EQ(wizard.Password, "");
  EXPECT_EQ(environment.savedUser, "DOM\\bob");
}

// After a successful ping the wizard finishes on wpAllComplete, and whether pc7 is already an
// agent decides the kind. ResultPCName gives the name upper-cased as PC7, while UserName and
// Password keep the trimmed text. One more Next on the last page sets Completed.
TEST_F(DeploymentWizardRulesTest, ExistingAgentTurnsAnInstallationIntoAnUpgrade) {
  for (const bool exists : {false, true}) {
    TDeployWizardRules fresh{"/opt/console/", "ME", dkNone, ""};
    // Assigning a fresh wizard makes the second pass start on wpStart instead of the finished last
    // page.
    wizard = fresh;
    environment.agents = exists ? std::vector<std::string>{"pc7"} : std::vector<std::string>{};
    ToRemotePage();
    input = {TDeployChoice::RemoteInstallation, " pc7 ", " DOM\\bob ", " pw ", "", false};
    EXPECT_EQ(wizard.Next(input, environment).PingHost, "pc7");
    EXPECT_TRUE(wizard.PingAnswered(true, environment).Message.empty());
    EXPECT_EQ(wizard.Page, wpAllComplete);
    EXPECT_EQ(wizard.NextCaption(), "Close");
    EXPECT_EQ(wizard.Kind, exists ? dkRemoteUpgrade : dkRemoteInstallation);
    EXPECT_EQ(wizard.ResultPCName(), "PC7");
    EXPECT_EQ(wizard.UserName, "DOM\\bob");
    EXPECT_EQ(wizard.Password, "pw");
    wizard.Next(input, environment);
    EXPECT_TRUE(wizard.Completed);
  }
}

// An upgrade needs no programs and ignores the PC name: one Next completes without a ping, and
// PCName stays empty although the input holds text.
TEST_F(DeploymentWizardRulesTest, UpgradeOpensOnTheRemotePageWithoutPing) {
  TDeployWizardRules upgrade{"/opt/console/", "ME", dkRemoteUpgrade, ""};
  EXPECT_EQ(upgrade.Page, wpRemoteInstallation);
  input = {TDeployChoice::None, "Not required", "bob", "pw", "", false};
  const auto step = upgrade.Next(input, environment);
  EXPECT_TRUE(step.Message.empty());
  EXPECT_TRUE(step.PingHost.empty());
  EXPECT_EQ(upgrade.Page, wpAllComplete);
  EXPECT_EQ(upgrade.Kind, dkRemoteUpgrade);
  EXPECT_EQ(upgrade.PCName, "");
}

// Checks run in order: an agent for ME already exists, HLAgentSetup.exe is missing, root rights
// are unavailable (nothing is run). A failing setup then throws runtime_error carrying the exit
// code and the setup's error text without its trailing newline, and the page stays wpStart.
// Success reaches wpAllComplete with kind dkNone and adds no agent.
TEST_F(DeploymentWizardRulesTest, LocalInstallation) {
  input.Choice = TDeployChoice::LocalInstallation;
  environment.agents = {"ME"};
  EXPECT_EQ(wizard.Next(input, environment).Message, "An Agent has already been added for this local PC");
  environment.agents.clear();
  const auto noSetup = wizard.Next(input, environment);
  EXPECT_EQ(noSetup.Message, "Unable to find the file: /opt/console/HLAgentSetup.exe\r\rPlease make sure that it exists "
                             "in the folder: /opt/console/");
  EXPECT_EQ(noSetup.OpenAfter, TDeployWebPage::ProductSite);
  HaveBothPrograms();
  environment.rootRights = false;
  EXPECT_EQ(wizard.Next(input, environment).Message, kRootRightsNeededText);
  EXPECT_TRUE(environment.ran.empty());
  environment.rootRights = true;
  environment.setupExitCode = 1;
  environment.setupErrors = "HLAgentSetup: Unable to write /usr/local/lib/harlune/.HarluneAgent.new: No space left\n";
  try {
    wizard.Next(input, environment);
    ADD_FAILURE() << "a failed installer raises";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()),
              "Unable to run - \"HLAgentSetup.exe - Error =1 the installation failed; the old installation was kept\"\r\r"
              "HLAgentSetup: Unable to write /usr/local/lib/harlune/.HarluneAgent.new: No space left");
  }
  EXPECT_EQ(wizard.Page, wpStart);
  environment.setupExitCode = 0;
  wizard.Next(input, environment);
  EXPECT_EQ(wizard.Page, wpAllComplete);
  EXPECT_EQ(wizard.Kind, dkNone);
  EXPECT_TRUE(environment.agents.empty());
}

// The agent is stored under the PC name, whose column holds 100: a longer name is refused on its
// page, before anything is pinged, run or added.
TEST_F(DeploymentWizardRulesTest, APCNameLongerThanTheAgentsColumnIsRefused) {
  ToRemotePage();
  input = {TDeployChoice::RemoteInstallation, std::string(101, 'p'), "bob", "pw", "", false};
  TDeployWizardStep step = wizard.Next(input, environment);
  // FieldTooLongText builds the message from the field label, the column limit 100 and the given
  // length 101.
  EXPECT_EQ(step.Message, FieldTooLongText("PC Name", 100, 101));
  EXPECT_EQ(step.Focus, "edtPCName");
  EXPECT_EQ(wizard.Page, wpRemoteInstallation);
  EXPECT_TRUE(step.PingHost.empty());
  // Surrounding spaces are trimmed before the length is counted, so 100 characters plus two spaces
  // pass and are pinged as the bare 100.
  input.PCName = " " + std::string(100, 'p') + " ";
  step = wizard.Next(input, environment);
  EXPECT_EQ(step.Message, "");
  EXPECT_EQ(step.PingHost, std::string(100, 'p'));
  EXPECT_TRUE(wizard.PingAnswered(true, environment).Message.empty());
  EXPECT_EQ(wizard.Page, wpAllComplete);

  TDeployWizardRules already{"/opt/console/", "ME", dkNone, ""};
  input = {TDeployChoice::AgentAlreadyInstalled, "", "", "", std::string(101, 'q'), false};
  // The first Next leaves the start page; the second checks the already-installed name.
  already.Next(input, environment);
  step = already.Next(input, environment);
  EXPECT_EQ(step.Message, FieldTooLongText("Remote PC Name", 100, 101));
  EXPECT_EQ(step.Focus, "edtPCNameAlreadyInstalled");
  EXPECT_TRUE(environment.agents.empty());
}

// A blank name is refused. With AgentInstalledLocally set, the local name ME is added instead;
// going back and finishing twice still leaves a single ME, so an existing agent is not added
// again.
TEST_F(DeploymentWizardRulesTest, AlreadyInstalledAgentIsAddedOnce) {
  input = {TDeployChoice::AgentAlreadyInstalled, "", "", "", " ", false};
  wizard.Next(input, environment);
  EXPECT_EQ(wizard.Next(input, environment).Focus, "edtPCNameAlreadyInstalled");
  input.AgentInstalledLocally = true;
  for (int run = 0; run < 2; ++run) {
    wizard.Back();
    wizard.Next(input, environment);
    wizard.Next(input, environment);
    EXPECT_EQ(wizard.Page, wpAllComplete);
    EXPECT_EQ(wizard.Kind, dkAgentAlreadyInstalled);
  }
  EXPECT_EQ(environment.agents, std::vector<std::string>{"ME"});
}

}  // namespace
}  // namespace harlune::core
