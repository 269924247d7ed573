/*
 * Drives the deployment wizard's pages without widgets. Next dispatches on Page to one handler per
 * page. Each handler checks the entries against the environment and either returns a message, a
 * field to focus and a web page to open, or moves Page forward. A new remote install takes two
 * calls: NextFromRemote keeps the entries in Pending and asks for a ping, then PingAnswered or
 * CancelPing ends the wait and wipes the held password. Completed is set only when Next is pressed
 * on the finished page.
 */
#include "console/core/DeploymentRulesWizard.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "console/core/DeployToolTexts.h"
#include "console/core/FieldColumns.h"
#include "platform/system/Secret.h"
#include "platform/system/ToolErrorLines.h"
#include "protocol/DeployToolExitCodes.h"

namespace harlune::core {

namespace {

// How many of the installer's last standard-error lines are added to a failure message.
constexpr std::size_t kSetupLinesShown = 6;

// "\r\r" and the installer's last lines, one a line; nothing when it wrote none.
std::string ToolLinesText(const std::string& errorOutput) {
  std::string text;
  for (const auto& line : platform::LastToolErrorLines(errorOutput, kSetupLinesShown)) text += "\r" + line;
  // The extra leading "\r" leaves a blank line under the message, so lines "a" and "b" give
  // "\r\ra\rb".
  return text.empty() ? text : "\r" + text;
}

}  // namespace

// The count comes from the shared limit, so the message follows any change to it.
std::string PasswordTooLongText() {
  return "The password is too long: sudo reads at most " + std::to_string(protocol::exitcode::kMaxSudoPasswordBytes) +
         " characters of it";
}

std::string UpperCaseText(const std::string& text) {
  std::string upper = text;
  // Casting through unsigned char keeps bytes above 127 valid arguments to toupper.
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper;
}

TDeployWizardRules::TDeployWizardRules(std::string folder, std::string thisComputerName, int32_t kind,
                                       std::string pcName)
    : Kind(kind), PCName(std::move(pcName)), Folder(std::move(folder)), ThisComputerName(std::move(thisComputerName)) {
  // An upgrade opens straight on the remote page; Back still leads to the start page.
  if (Kind == dkRemoteUpgrade) Page = wpRemoteInstallation;
}

std::string TDeployWizardRules::TitleDescription() const {
  switch (Page) {
    case wpRemoteInstallation:
      return "Please enter the details below, to perform a remote install";
    case wpAllComplete:
      return "Wizard finished";
    case wpAgentAlreadyInstalled:
      return "Please enter the PC name below";
    default:
      // The default case also covers wpStart.
      return " Choose to install Harlune Agent on either this, or a remote PC";
  }
}

TDeployWizardStep TDeployWizardRules::Next(const TDeployWizardInput& input, TDeployWizardEnvironment& environment) {
  switch (Page) {
    case wpStart:
      return NextFromStart(input, environment);
    case wpRemoteInstallation:
      return NextFromRemote(input, environment);
    case wpAllComplete:
      // Page stays wpAllComplete; the caller reads Completed to close the wizard.
      Completed = true;
      return {};
    case wpAgentAlreadyInstalled:
      return NextFromAlreadyInstalled(input, environment);
  }
  // Reached only for a Page value outside the enum; the empty step shows nothing and changes
  // nothing.
  return {};
}

TDeployWizardStep TDeployWizardRules::NextFromStart(const TDeployWizardInput& input,
                                                    TDeployWizardEnvironment& environment) {
  // Folder is concatenated without a separator, so it must already end with one.
  const std::string setup = Folder + kAgentSetupFileName;
  switch (input.Choice) {
    case TDeployChoice::LocalInstallation: {
      // The checks run in this order: existing agent, setup file, root rights. The installer runs
      // only when all three pass.
      if (environment.AgentExists(ThisComputerName)) return {"An Agent has already been added for this local PC", ""};
      if (!environment.FileExists(setup)) {
        return {"Unable to find the file: " + setup + "\r\r" + "Please make sure that it exists in the folder: " + Folder, "",
                TDeployWebPage::ProductSite};
      }
      if (!environment.CanGetRootRights()) return {kRootRightsNeededText, ""};
      const TSetupRun run = environment.RunSetup(setup);
      // A non-zero exit throws instead of returning a message, so the caller must catch it. Page
      // advances only after exit code 0.
      if (run.ExitCode != 0) throw std::runtime_error(UnableToRunSetupText(run.ExitCode) + ToolLinesText(run.ErrorOutput));
      Page = wpAllComplete;
      return {};
    }
    case TDeployChoice::RemoteInstallation:
      // The remote tool is checked before the setup file; each missing file names the page to open
      // after its message.
      if (!environment.FileExists(Folder + kRemoteToolFileName)) {
        return {"Unable to find the file psexec.exe in the folder: " + Folder + "\r\r" +
                    "Harlune requires the tool called: psexec.exe in order to perform the remote installation of "
                    "Harlune Agent\r" +
                    "Please click OK, to be directed to the website, where you can download psexec.exe",
                "", TDeployWebPage::ToolDownloadPage};
      }
      if (!environment.FileExists(setup)) {
        return {"Unable to find the file HLAgentSetup.exe in the folder: " + Folder + "\r\r" +
                    "Harlune requires the Harlune Agent setup file, in order to be able to perform a push install of "
                    "the Harlune Agent service\r" +
                    "Please click OK, and put the file HLAgentSetup.exe in the folder " + Folder + "\r\r" + "Thank you",
                "", TDeployWebPage::ProductSite};
      }
      // From here on Kind marks a new remote install, which enables the host-name and length
      // checks on the remote page.
      Kind = dkRemoteInstallation;
      Page = wpRemoteInstallation;
      return {"", "edtPCName"};
    case TDeployChoice::AgentAlreadyInstalled:
      Page = wpAgentAlreadyInstalled;
      return {"", "edtPCNameAlreadyInstalled"};
    // Next stays disabled for this choice (see NextEnabled), so this case normally does nothing.
    case TDeployChoice::None:
      break;
  }
  return {};
}

TDeployWizardStep TDeployWizardRules::NextFromRemote(const TDeployWizardInput& input,
                                                     TDeployWizardEnvironment& environment) {
  // Entries are trimmed, then checked in order (name, user, password), and each failure focuses
  // its own field.
  const std::string pcName = TrimmedText(input.PCName);
  const std::string user = TrimmedText(input.UserName);
  const std::string password = TrimmedText(input.Password);
  if (UpperCaseText(pcName).empty()) return {"Please enter a PC Name to deply Harlune Agent to", "edtPCName"};
  if (user.empty()) {
    return {"Please enter a domain\\user, who has permission to remotely install Harlune Agent", "edtUsername"};
  }
  if (password.empty()) {
    return {"Please enter the password of the domain\\user, who has permission to remotely install Harlune Agent",
            "edtPassword"};
  }
  // Refused before anything is added or copied: sudo would cut it and refuse what is left.
  if (password.size() > protocol::exitcode::kMaxSudoPasswordBytes) return {PasswordTooLongText(), "edtPassword"};
  // The name goes to ping and to the remote tool: nothing but a plain host name or address.
  if (Kind == dkRemoteInstallation && !platform::IsPlainHostName(pcName)) {
    return {"The PC Name must be a plain host name or address: letters, digits, dots and hyphens, not starting "
            "with a hyphen",
            "edtPCName"};
  }
  // The installed agent is stored under that name.
  if (Kind == dkRemoteInstallation) {
    // The name is checked upper-cased because that is the form ResultPCName hands back.
    if (const TCheckResult tooLong = CheckTextsFit(kDeployWizardForm, {{"edtPCName", UpperCaseText(pcName)}})) {
      return {tooLong->Message, tooLong->Focus};
    }
  }
  // The user is saved before the ping, so it stays saved even when the host does not answer.
  environment.SaveDomainUser(user);
  // An upgrade finishes at once, with no ping.
  if (Kind != dkRemoteInstallation) return FinishRemote(pcName, user, password, environment);
  // This wipes the password of an earlier request still waiting, for example when Next was pressed
  // twice.
  platform::WipeSecret(Pending.Password);
  Pending = {pcName, user, password};
  TDeployWizardStep step;
  step.PingHost = pcName;
  return step;
}

TDeployWizardStep TDeployWizardRules::PingAnswered(bool answered, TDeployWizardEnvironment& environment) {
  // Moving out and then resetting Pending means a second answer finds only empty entries.
  TPendingRemote pending = std::move(Pending);
  Pending = {};
  TDeployWizardStep step;
  if (!answered) {
    // On no answer the page stays on the remote page so the user can correct the host.
    step.Message = "Unable to ping the host: " + pending.PCName + "\r\r" + "Please check host, and try again";
  } else {
    step = FinishRemote(pending.PCName, pending.UserName, pending.Password, environment);
  }
  // The held password is wiped whether or not the host answered.
  platform::WipeSecret(pending.Password);
  return step;
}

void TDeployWizardRules::CancelPing() {
  platform::WipeSecret(Pending.Password);
  Pending = {};
}

TDeployWizardStep TDeployWizardRules::FinishRemote(const std::string& pcName, const std::string& user,
                                                   const std::string& password, TDeployWizardEnvironment& environment) {
  Password = password;
  UserName = user;
  if (Kind == dkRemoteInstallation) {
    PCName = pcName;
    // For example, if the agent already exists on the host, a new install turns into
    // dkRemoteUpgrade.
    Kind = environment.AgentExists(pcName) ? dkRemoteUpgrade : dkRemoteInstallation;
  }
  Page = wpAllComplete;
  return {};
}

TDeployWizardStep TDeployWizardRules::NextFromAlreadyInstalled(const TDeployWizardInput& input,
                                                               TDeployWizardEnvironment& environment) {
  // Kind is set before validation, so even a rejected attempt leaves it as
  // dkAgentAlreadyInstalled.
  Kind = dkAgentAlreadyInstalled;
  // The checkbox wins over any typed name.
  const std::string name = input.AgentInstalledLocally ? ThisComputerName : TrimmedText(input.PCNameAlreadyInstalled);
  if (name.empty()) {
    return {"Please either enter the name of the PC that has the Harlune Agent service installed, or select "
            "installed locally.",
            "edtPCNameAlreadyInstalled"};
  }
  if (const TCheckResult tooLong = CheckTextsFit(kDeployWizardForm, {{"edtPCNameAlreadyInstalled", name}})) {
    return {tooLong->Message, tooLong->Focus};
  }
  // The agent is added only when absent, so pressing Next again adds no duplicate.
  if (!environment.AgentExists(name)) environment.AddAgent(name);
  Page = wpAllComplete;
  return {};
}

}  // namespace harlune::core
