#pragma once
// The deployment wizard's pages, buttons and the checks behind its "Next" button, without any
// widget: the window feeds in what the user entered and shows what comes back.

#include <atomic>
#include <functional>
#include <string>

#include "console/core/DeploymentRules.h"

namespace harlune::core {

enum TDeployWizardPage { wpStart = 0, wpRemoteInstallation = 1, wpAllComplete = 2, wpAgentAlreadyInstalled = 3 };
enum class TDeployChoice { None, LocalInstallation, RemoteInstallation, AgentAlreadyInstalled };

// What a run of the installer left: its exit code and the end of what it wrote on standard error.
struct TSetupRun {
  int ExitCode = 0;
  std::string ErrorOutput;
};

// Whether host answers one of up to 4 pings. It runs on a thread of its own and needs nothing of
// the wizard or its environment; it gives up between pings once stop is set.
using THostPing = std::function<bool(const std::string& host, const std::atomic<bool>& stop)>;

// What the checks, and the window after them, need from outside the wizard.
class TDeployWizardEnvironment {
 public:
  virtual ~TDeployWizardEnvironment() = default;
  virtual bool AgentExists(const std::string& name) = 0;
  virtual void AddAgent(const std::string& name) = 0;  // AgentName and KnownAs := name
  virtual bool FileExists(const std::string& path) = 0;
  // Whether the installer can be run with root rights: the console runs as root, or pkexec can ask.
  virtual bool CanGetRootRights() = 0;
  // Runs the installer with root rights, without arguments, and waits. Raises when it cannot start.
  virtual TSetupRun RunSetup(const std::string& path) = 0;
  // The ping of the remote page, to run off the window's thread.
  virtual THostPing HostPing() = 0;
  virtual void SaveDomainUser(const std::string& user) = 0;  // AIDomainUser, written to the settings file
  virtual void OpenProductSite() = 0;
  virtual void OpenToolDownloadPage() = 0;
};

// A web page that the window opens once the user has closed the step's message.
enum class TDeployWebPage { None, ProductSite, ToolDownloadPage };

// What the user has entered on the pages.
struct TDeployWizardInput {
  TDeployChoice Choice = TDeployChoice::None;
  std::string PCName;                // edtPCName
  std::string UserName;              // edtUsername
  std::string Password;              // edtPassword
  std::string PCNameAlreadyInstalled;  // edtPCNameAlreadyInstalled
  bool AgentInstalledLocally = false;  // chkAgentINstalledLocally
};

// The answer to "Next": a message to show (empty for none), the control to focus and the web
// page to open after the message; or the host whose ping the window is to check (off its
// thread), handing the outcome to PingAnswered.
struct TDeployWizardStep {
  std::string Message;
  std::string Focus;
  TDeployWebPage OpenAfter = TDeployWebPage::None;
  std::string PingHost = {};
};

// The remote page's message for a password longer than sudo reads.
std::string PasswordTooLongText();

std::string UpperCaseText(const std::string& text);

class TDeployWizardRules {
 public:
  // folder: the console program's folder with a trailing '/'. kind 0 adds an agent, kind 3
  // upgrades agents (and opens on the remote page).
  TDeployWizardRules(std::string folder, std::string thisComputerName, int32_t kind, std::string pcName);

  TDeployWizardStep Next(const TDeployWizardInput& input, TDeployWizardEnvironment& environment);
  // The end of the remote page's "Next" once the ping that it asked for has been answered.
  TDeployWizardStep PingAnswered(bool answered, TDeployWizardEnvironment& environment);
  // Forgets the entries of a ping that will not be answered (the wizard was cancelled).
  void CancelPing();
  void Back() { Page = wpStart; }

  // Button and title texts for the current page.
  std::string NextCaption() const { return Page == wpAllComplete ? "Close" : "Next"; }
  bool NextEnabled(const TDeployWizardInput& input) const { return Page != wpStart || input.Choice != TDeployChoice::None; }
  bool BackEnabled() const { return Page != wpStart; }
  std::string TitleDescription() const;
  // The PC name handed back to the caller on completion: upper case.
  std::string ResultPCName() const { return UpperCaseText(PCName); }

  TDeployWizardPage Page = wpStart;
  int32_t Kind = dkNone;
  std::string PCName;
  std::string UserName;
  std::string Password;
  bool Completed = false;

 private:
  TDeployWizardStep NextFromStart(const TDeployWizardInput& input, TDeployWizardEnvironment& environment);
  TDeployWizardStep NextFromRemote(const TDeployWizardInput& input, TDeployWizardEnvironment& environment);
  TDeployWizardStep NextFromAlreadyInstalled(const TDeployWizardInput& input, TDeployWizardEnvironment& environment);
  TDeployWizardStep FinishRemote(const std::string& pcName, const std::string& user, const std::string& password,
                                 TDeployWizardEnvironment& environment);

  // The remote page's entries while their host's ping is checked.
  struct TPendingRemote {
    std::string PCName, UserName, Password;
  } Pending;

  std::string Folder;
  std::string ThisComputerName;
};

}  // namespace harlune::core
