#pragma once
// What the agent deployment wizard reaches outside itself, for the real console: the agents of
// the database, the files of the console's folder, the installer run on this PC, ICMP ping, the
// settings file and the default browser.

#include <chrono>
#include <string>

#include "console/core/DeploymentRulesWizard.h"
#include "console/model/DBInterface.h"
#include "console/model/HLAdminCB.h"
#include "console/ui/HelpKeyword.h"

namespace harlune::ui {

// Stores a new agent of that name: AgentName and KnownAs := name.
void AddAgentNamed(model::TDBInterface& db, const std::string& name);

class TDeployWizardEnvironmentImpl : public core::TDeployWizardEnvironment {
 public:
  // The settings block and the database interface are the main window's and outlive this object;
  // web pages open through open.
  TDeployWizardEnvironmentImpl(model::THLAdminCB& settings, model::TDBInterface& db, THelpOpener open);

  bool AgentExists(const std::string& name) override;
  void AddAgent(const std::string& name) override;
  bool FileExists(const std::string& path) override;
  // The console runs as root, or polkit's pkexec is installed to ask for the rights.
  bool CanGetRootRights() override;
  // Runs the installer without arguments (through pkexec when the console is no root), its output
  // discarded and the end of its standard error kept, and waits for its end; raises when it
  // cannot be started or does not end within the time limit.
  core::TSetupRun RunSetup(const std::string& path) override;
  // Up to 4 echo requests, stopping at the first reply.
  core::THostPing HostPing() override;
  // Reads the settings file, sets AIDomainUser and writes the file again.
  void SaveDomainUser(const std::string& user) override;
  void OpenProductSite() override;
  void OpenToolDownloadPage() override;

  // An interactive installer may take its time; a hung one must not hold the console forever.
  std::chrono::milliseconds SetupTimeLimit = std::chrono::minutes(30);

 private:
  model::THLAdminCB& Settings;
  model::TDBInterface& DB;
  THelpOpener Open;
};

}  // namespace harlune::ui
