#include "console/core/DeploymentRules.h"

#include <algorithm>
#include <cstring>

namespace harlune::core {

bool IsPlainHostName(const std::string& host) {
  if (host.empty() || host.front() == '-') return false;
  return std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
  });
}

std::unique_ptr<TDeployProgressRec> MakeDeployProgressRec(const std::string& host, const std::string& text,
                                                          int32_t kind) {
  auto rec = std::make_unique<TDeployProgressRec>();
  rec->Host = host.substr(0, kDeployHostCapacity);
  rec->Kind = kind;
  rec->Text = text.substr(0, kDeployTextCapacity);
  return rec;
}

std::string DeployLogLine(const TDeployProgressRec& rec) { return "Agent " + rec.Host + " - " + rec.Text; }

std::string ExitCodeMessage(int exitCode) {
  char buffer[256] = {};
  return ::strerror_r(exitCode, buffer, sizeof buffer);
}

std::string ErrorCodeText(int exitCode) { return "Error =" + std::to_string(exitCode) + " " + ExitCodeMessage(exitCode); }

std::string SetupFailedText(int exitCode) {
  return std::string("Error - \"") + kAgentSetupFileName + " - " + ErrorCodeText(exitCode) + "\"";
}

std::string UnableToRunSetupText(int exitCode) {
  return std::string("Unable to run - \"") + kAgentSetupFileName + " - " + ErrorCodeText(exitCode) + "\"";
}

std::vector<std::string> RemoteToolArguments(const std::string& host, const std::string& userName) {
  return {"\\\\" + TrimmedText(host), "-h", "-u \"" + TrimmedText(userName) + "\"", "-c", "-f",
          std::string("\"") + kAgentSetupFileName + "\"", kVerySilentSwitch};
}

std::string TrimmedText(const std::string& text) {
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
      if (!window.AgentExists(rec->Host)) window.AddAgent(rec->Host);
      window.AddDeployLogEntry(rec->Kind, line);
      window.RefreshAgents();
      break;
    default:
      break;
  }
}

}  // namespace harlune::core
