/*
 * Builds the records, texts and argument lists of an agent deployment, and routes a progress
 * record to the main window by its kind. The error texts put "Error =<code>" before the meaning
 * that DeployToolTexts gives.
 */
#include "console/core/DeploymentRules.h"

#include "console/core/DeployToolTexts.h"

namespace harlune::core {

std::unique_ptr<TDeployProgressRec> MakeDeployProgressRec(const std::string& host, const std::string& text,
                                                          int32_t kind) {
  auto rec = std::make_unique<TDeployProgressRec>();
  // substr keeps strings shorter than their capacity whole.
  rec->Host = host.substr(0, kDeployHostCapacity);
  rec->Kind = kind;
  rec->Text = text.substr(0, kDeployTextCapacity);
  return rec;
}

std::string DeployLogLine(const TDeployProgressRec& rec) { return "Agent " + rec.Host + " - " + rec.Text; }

std::string RemoteToolErrorText(int exitCode, const std::string& host) {
  return "Error =" + std::to_string(exitCode) + " " + RemoteToolExitText(exitCode, host);
}

namespace {

std::string SetupErrorText(int exitCode) { return "Error =" + std::to_string(exitCode) + " " + SetupExitText(exitCode); }

}  // namespace

std::string SetupFailedText(int exitCode) {
  return std::string("Error - \"") + kAgentSetupFileName + " - " + SetupErrorText(exitCode) + "\"";
}

std::string UnableToRunSetupText(int exitCode) {
  return std::string("Unable to run - \"") + kAgentSetupFileName + " - " + SetupErrorText(exitCode) + "\"";
}

std::vector<std::string> RemoteToolArguments(const std::string& host, const std::string& userName,
                                             const char* setupSwitch) {
  // The literal holds two backslashes, so host " pc1 " becomes \\pc1. The -u switch and the quoted
  // user name form one argument.
  return {"\\\\" + TrimmedText(host), "-h", "-u \"" + TrimmedText(userName) + "\"", "-c", "-f",
          std::string("\"") + kAgentSetupFileName + "\"", setupSwitch};
}

std::string TrimmedText(const std::string& text) {
  // Only spaces, tabs, CR and LF at the two ends are stripped: "  pc1\n" gives "pc1", and text of
  // whitespace only gives an empty string.
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

void HandleDeployProgress(std::unique_ptr<TDeployProgressRec> rec, TDeployProgressTarget& window) {
  if (!rec) return;
  const std::string line = DeployLogLine(*rec);
  switch (rec->Kind) {
    case dkRemoteUpgrade:
    case dkLocalUpgrade:
      window.AddDeployLogEntry(rec->Kind, line);
      break;
    case dkRemoteInstallation:
      // A repeated installation to a host already listed does not add it twice.
      if (!window.AgentExists(rec->Host)) window.AddAgent(rec->Host);
      window.AddDeployLogEntry(rec->Kind, line);
      window.RefreshAgents();
      break;
    default:
      break;
  }
}

}  // namespace harlune::core
