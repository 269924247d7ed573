#pragma once
// What a deployment of the agent does, independent of any window: its kinds, its progress
// texts, the arguments of the outside programs and the check of a target host name.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/core/PostedRecords.h"
#include "platform/system/PlainHostName.h"

namespace harlune::core {

enum TDeploymentKind : int32_t {
  dkNone = 0,
  dkLocalInstallation = 1,
  dkRemoteInstallation = 2,
  dkRemoteUpgrade = 3,
  dkLocalUpgrade = 4,
  dkAgentAlreadyInstalled = 5,
};

inline constexpr const char* kAgentSetupFileName = "HLAgentSetup.exe";
inline constexpr const char* kRemoteToolFileName = "psexec.exe";
inline constexpr const char* kVerySilentSwitch = "/VERYSILENT";
inline constexpr const char* kCheckSwitch = "/CHECK";  // the installer only checks that it could run

// The record of one progress line, Host and Text cut to their capacities.
std::unique_ptr<TDeployProgressRec> MakeDeployProgressRec(const std::string& host, const std::string& text,
                                                          int32_t kind);

// "Agent <host> - <text>", the line a progress record becomes in the log list.
std::string DeployLogLine(const TDeployProgressRec& rec);

// "Error =<code> <what the remote tool's code means for host>"
std::string RemoteToolErrorText(int exitCode, const std::string& host);
// Error - "<setup file> - Error =<code> <what the installer's code means>"
std::string SetupFailedText(int exitCode);
// Unable to run - "HLAgentSetup.exe - Error =<code> <what the installer's code means>"
std::string UnableToRunSetupText(int exitCode);

// The remote tool's arguments after its own path, in their order: \\host, -h, -u "user", -c, -f,
// "HLAgentSetup.exe", /VERYSILENT (or the switch given). The password is not among them: the
// tool reads it on its standard input.
std::vector<std::string> RemoteToolArguments(const std::string& host, const std::string& userName,
                                             const char* setupSwitch = kVerySilentSwitch);

std::string TrimmedText(const std::string& text);

// What the progress handler needs of the main window (on the main thread).
class TDeployProgressTarget {
 public:
  virtual ~TDeployProgressTarget() = default;
  virtual bool AgentExists(const std::string& name) = 0;
  virtual void AddAgent(const std::string& name) = 0;  // AgentName and KnownAs := name
  virtual void AddDeployLogEntry(int kind, const std::string& line) = 0;
  virtual void RefreshAgents() = 0;
};

// HandleDeployProgress: kinds 3 and 4 add the line to the log; kind 2 first registers the host
// as an agent unless one of that name exists, then adds the line and reloads the agent list;
// other kinds do nothing. The record is freed in every case.
void HandleDeployProgress(std::unique_ptr<TDeployProgressRec> rec, TDeployProgressTarget& window);

}  // namespace harlune::core
