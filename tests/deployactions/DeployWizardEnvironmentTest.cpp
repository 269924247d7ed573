// The wizard's real environment: agents in a real database, the settings file in a temporary
// data folder, the installer as a real process and ICMP ping on loopback.
#include <gtest/gtest.h>

#include <QUrl>

#include <stdexcept>
#include <vector>

#include "console/ui/BuildAddresses.h"
#include "console/ui/DeployWizardEnvironment.h"
#include "platform/net/IcmpEcho.h"
#include "tests/deploy/FakeProgram.h"
#include "tests/fixtures/ConsoleDatabase.h"
#include "tests/fixtures/TempFolder.h"

namespace harlune::testing {
namespace {

class DeployWizardEnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The database is created through an interface of its own before db_ connects to it.
    console_.NewInterface()->CreateOrUpgradeDatabase(true);
    db_ = console_.NewInterface();
    db_->Connect();
    // Reads the settings file from the data folder that console_ points at.
    settings_.ReadSettings();
  }
  ui::TDeployWizardEnvironmentImpl Environment() {
    // The opener records each URL instead of opening it, so the test can check which pages were
    // asked for.
    return {settings_, *db_, [this](const QUrl& url) { opened_.push_back(url.toString().toStdString()); }};
  }

  ConsoleDatabase console_;  // also points XDG_DATA_HOME at its temporary folder
  std::unique_ptr<model::TDBInterface> db_;
  model::THLAdminCB settings_;
  TempFolder programs_{"harlune-setup"};
  std::vector<std::string> opened_;
};

TEST_F(DeployWizardEnvironmentTest, AddedAgentsExistUnderTheirNameAndKnownAs) {
  ui::TDeployWizardEnvironmentImpl environment = Environment();
  EXPECT_FALSE(environment.AgentExists("PC9"));
  environment.AddAgent("PC9");
  EXPECT_TRUE(environment.AgentExists("PC9"));
  // A second connection reads the agent back, which shows that it was written to the database.
  auto other = console_.NewInterface();
  other->Connect();
  other->LoadAgents();
  ASSERT_EQ(other->AgentList.Count(), 1);
  EXPECT_EQ(other->AgentList.GetItem(0).AgentName, "PC9");
  // A newly added agent is known by its own name.
  EXPECT_EQ(other->AgentList.GetItem(0).KnownAs, "PC9");
}

TEST_F(DeployWizardEnvironmentTest, TheDomainUserIsWrittenToTheSettingsFileAndKeepsTheOtherKeys) {
  ui::TDeployWizardEnvironmentImpl environment = Environment();
  const std::string location = settings_.FirebirdDBLocation;
  // This change is in memory only; the save must overwrite it both there and in the file.
  settings_.AIDomainUser = "changed in memory only";
  environment.SaveDomainUser("DOM\\installer");
  EXPECT_EQ(settings_.AIDomainUser, "DOM\\installer");
  model::THLAdminCB reread;
  reread.ReadSettings();
  EXPECT_EQ(reread.AIDomainUser, "DOM\\installer");
  // The file keeps the keys that were not saved, such as the database location.
  EXPECT_EQ(reread.FirebirdDBLocation, location);
}

TEST_F(DeployWizardEnvironmentTest, TheInstallerRunsWithoutArgumentsAndReportsItsExitCode) {
  ui::TDeployWizardEnvironmentImpl environment = Environment();
  const auto setup = programs_ / "HLAgentSetup.exe";
  // Both exit codes come back as they are; a non-zero code is reported, not thrown.
  for (const int exitCode : {0, 5}) {
    SCOPED_TRACE(exitCode);
    WriteFakeProgram(setup, exitCode);
    EXPECT_TRUE(environment.FileExists(setup.string()));
    EXPECT_EQ(environment.RunSetup(setup.string()).ExitCode, exitCode);
    // The installer gets no arguments at all.
    EXPECT_TRUE(RecordedArguments(setup).empty());
  }
}

TEST_F(DeployWizardEnvironmentTest, AMissingOrUnrunnableInstallerIsAnError) {
  ui::TDeployWizardEnvironmentImpl environment = Environment();
  const auto missing = programs_ / "missing.exe";
  EXPECT_FALSE(environment.FileExists(missing.string()));
  EXPECT_FALSE(environment.FileExists(programs_.path().string()));  // a folder is no program
  EXPECT_THROW(environment.RunSetup(missing.string()), std::runtime_error);
  const auto notExecutable = programs_ / "plain.exe";
  WriteFakeProgram(notExecutable, 0);
  // With its execute bit removed, the file exists but cannot be run.
  std::filesystem::permissions(notExecutable, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_THROW(environment.RunSetup(notExecutable.string()), std::runtime_error);
}

TEST_F(DeployWizardEnvironmentTest, TheProductSiteAndTheToolsDownloadPageOpenThroughTheWindowsOpener) {
  ui::TDeployWizardEnvironmentImpl environment = Environment();
  environment.OpenProductSite();
  environment.OpenToolDownloadPage();
  EXPECT_EQ(opened_, (std::vector<std::string>{QUrl(ui::WebsiteUrl).toString().toStdString(),
                                               QUrl(ui::PsexecDownloadUrl).toString().toStdString()}));
}

TEST_F(DeployWizardEnvironmentTest, PingAnswersForLoopbackAndNotForANameThatDoesNotResolve) {
  ui::TDeployWizardEnvironmentImpl environment = Environment();
  const core::THostPing ping = environment.HostPing();
  // A flag that is false means the check has not been stopped.
  const std::atomic<bool> going{false};
  // A label longer than 63 characters is refused by the resolver itself, without any query.
  EXPECT_FALSE(ping(std::string(64, 'x') + ".invalid", going));
  try {
    // Sends one echo directly first; if ICMP sockets are not allowed, the test is skipped instead
    // of failing.
    platform::IcmpEcho("127.0.0.1");
  } catch (const std::runtime_error& error) {
    GTEST_SKIP() << "ICMP sockets are not permitted here: " << error.what();
  }
  EXPECT_TRUE(ping("127.0.0.1", going));
  const std::atomic<bool> stopped{true};
  // The same loopback address fails when the flag is already set.
  EXPECT_FALSE(ping("127.0.0.1", stopped));  // a check that was stopped sends nothing more
}

}  // namespace
}  // namespace harlune::testing
