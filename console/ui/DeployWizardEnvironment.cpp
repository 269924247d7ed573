/*
 * Implements core::TDeployWizardEnvironment for the console with the references given to the
 * constructor. Agent lookups and inserts go to the database interface. The installer runs through
 * core::LocalRootCommand and platform::RunProcessKeepingErrors, pings use platform::IcmpEcho, and
 * web pages open through the stored opener.
 */
#include "console/ui/DeployWizardEnvironment.h"

#include <QUrl>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "console/core/DeployToolTexts.h"
#include "console/core/LocalRootRights.h"
#include "console/ui/BuildAddresses.h"
#include "platform/net/IcmpEcho.h"
#include "platform/system/ProcessRunner.h"

namespace harlune::ui {

namespace {

constexpr int kPingTries = 4;

}  // namespace

void AddAgentNamed(model::TDBInterface& db, const std::string& name) {
  model::THLAgent agent;
  agent.AgentName = name;
  agent.KnownAs = name;
  db.AddAgent(agent);
}

TDeployWizardEnvironmentImpl::TDeployWizardEnvironmentImpl(model::THLAdminCB& settings, model::TDBInterface& db,
                                                           THelpOpener open)
    : Settings(settings), DB(db), Open(std::move(open)) {}

bool TDeployWizardEnvironmentImpl::AgentExists(const std::string& name) { return DB.AgentExists(name); }

void TDeployWizardEnvironmentImpl::AddAgent(const std::string& name) { AddAgentNamed(DB, name); }

bool TDeployWizardEnvironmentImpl::FileExists(const std::string& path) {
  std::error_code error;
  // The error_code overload turns a missing or unreadable path into false instead of an exception.
  return std::filesystem::is_regular_file(path, error);
}

bool TDeployWizardEnvironmentImpl::CanGetRootRights() { return core::CanGetLocalRootRights(); }

core::TSetupRun TDeployWizardEnvironmentImpl::RunSetup(const std::string& path) {
  const auto command = core::LocalRootCommand({path});
  // When no way to get root rights is found, the run fails with kRootRightsNeededText before any
  // process starts.
  if (!command) throw std::runtime_error(core::kRootRightsNeededText);
  // The process gets no standard input, its standard output goes to /dev/null, and SetupTimeLimit
  // bounds the wait.
  const platform::ProcessResult result =
      platform::RunProcessKeepingErrors(*command, std::nullopt, "/dev/null", SetupTimeLimit);
  if (!result.started) throw std::runtime_error("Unable to start the program: " + path);
  if (result.timedOut) throw std::runtime_error("The program did not finish in time and was stopped: " + path);
  // Any run that ended is returned with its exit code and kept error output, even a nonzero code;
  // the wizard's rules judge it.
  return {result.exitCode, result.errorOutput};
}

core::THostPing TDeployWizardEnvironmentImpl::HostPing() {
  // The returned function captures nothing from this object, so the ping thread may keep running
  // after the object is gone.
  return [](const std::string& host, const std::atomic<bool>& stop) {
    // stop is checked before each try, so a cancel takes effect after the current echo at the
    // latest. Four failed echoes give false.
    for (int i = 0; i < kPingTries && !stop; ++i) {
      if (platform::IcmpEcho(host)) return true;
    }
    return false;
  };
}

void TDeployWizardEnvironmentImpl::SaveDomainUser(const std::string& user) {
  // Reading first means the write starts from the file's current contents, not from values the
  // settings block held before.
  Settings.ReadSettings();
  Settings.AIDomainUser = user;
  Settings.WriteSettings();
}

void TDeployWizardEnvironmentImpl::OpenProductSite() { Open(QUrl(QString::fromUtf8(WebsiteUrl))); }

void TDeployWizardEnvironmentImpl::OpenToolDownloadPage() { Open(QUrl(QString::fromUtf8(PsexecDownloadUrl))); }

}  // namespace harlune::ui
