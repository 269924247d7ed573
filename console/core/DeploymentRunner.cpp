#include "console/core/DeploymentRunner.h"

#include <QCoreApplication>
#include <QPointer>

#include <chrono>
#include <optional>
#include <exception>
#include <thread>

#include "console/core/DeployToolTexts.h"
#include "console/core/LocalRootRights.h"
#include "platform/system/ProcessRunner.h"
#include "platform/system/Secret.h"
#include "platform/system/ServiceUnit.h"
#include "platform/system/ToolErrorLines.h"
#include "protocol/DeployToolExitCodes.h"

namespace harlune::core {

namespace {

// An installation over the network may take long; a hung tool must not keep its thread forever.
constexpr std::chrono::minutes kDeploymentTimeLimit{30};
constexpr std::chrono::minutes kServiceStartTimeLimit{2};
// The lines of a failed tool's standard error that reach the log.
constexpr std::size_t kToolLinesShown = 8;

using TLinePoster = std::function<void(const std::string&)>;

// The tool's last lines, each a progress line of its own; a secret it echoed is hidden.
void PostToolLines(std::string errors, const std::string& secret, const TLinePoster& line) {
  platform::HideSecret(errors, secret);
  for (const auto& text : platform::LastToolErrorLines(errors, kToolLinesShown)) line(text);
  platform::WipeSecret(errors);
}

std::string Quoted(const std::string& text) { return "Error - \"" + text + "\""; }

constexpr const char* kLeftStopped = "the agent is left stopped: ";
constexpr const char* kStartedAgain = "The old agent was started again";
constexpr const char* kRemoteSystemctl = "/usr/bin/systemctl";

// The agent was told to shut down for the upgrade; after a failure it is started again where the
// rights allow it, and the log says when it is left stopped and why.
void StartAgentAgain(const TLinePoster& line) {
  if (!platform::SystemdIsTold()) {
    line(Quoted(std::string(kLeftStopped) + "systemd is not running on this PC"));
    return;
  }
  const auto command = LocalRootCommand({"systemctl", "start", platform::kServiceUnitName});
  if (!command) {
    line(Quoted(kLeftStopped + std::string(kRootRightsNeededText)));
    return;
  }
  const auto result = platform::RunProcessKeepingErrors(*command, std::nullopt, "/dev/null", kServiceStartTimeLimit);
  if (result.started && result.exitCode == 0) {
    line(kStartedAgain);
    return;
  }
  line(Quoted(kLeftStopped + std::string("systemctl start ") + platform::kServiceUnitName + " ended with exit code " +
              std::to_string(result.exitCode)));
  PostToolLines(result.errorOutput, "", line);
}

// The installer with the switch on this PC, with root rights; its exit code, or nullopt when it
// did not run (the lines say why).
std::optional<int> RunLocalSetup(const std::filesystem::path& folder, const char* mode, const TLinePoster& line) {
  const auto command = LocalRootCommand({(folder / kAgentSetupFileName).string(), mode});
  if (!command) {
    line(Quoted(kRootRightsNeededText));
    return std::nullopt;
  }
  const auto result = platform::RunProcessKeepingErrors(*command, std::nullopt, "/dev/null", kDeploymentTimeLimit);
  if (!result.started) {
    line(Quoted(std::string("unable to start ") + kAgentSetupFileName));
    return std::nullopt;
  }
  if (result.exitCode != 0) {
    line(SetupFailedText(result.exitCode));
    PostToolLines(result.errorOutput, "", line);
  }
  return result.exitCode;
}

void RunLocalUpgrade(const std::filesystem::path& folder, const TLinePoster& line) {
  line("Agent upgrade started");
  if (RunLocalSetup(folder, kVerySilentSwitch, line) == 0) {
    line("Agent installed");
    return;
  }
  StartAgentAgain(line);
}

// The remote tool with its arguments after its path and the password on its standard input; its
// exit code, or nullopt when it did not start (the line says so). A failure is posted by
// postFailure with the exit code, followed by the tool's last lines.
std::optional<int> RunRemoteTool(const TDeploymentOrder& order, const std::filesystem::path& folder,
                                 const std::vector<std::string>& arguments, const TLinePoster& line,
                                 const std::function<void(int)>& postFailure) {
  std::vector<std::string> argv{(folder / kRemoteToolFileName).string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const platform::TSecretText password(TrimmedText(order.Password));
  // Refused as the tool refuses it, without starting it: nothing is copied.
  if (password.Text.size() > protocol::exitcode::kMaxSudoPasswordBytes) {
    postFailure(protocol::exitcode::RemotePasswordTooLong);
    return protocol::exitcode::RemotePasswordTooLong;
  }
  const platform::TSecretText input(password.Text + "\n");
  const auto result = platform::RunProcessKeepingErrors(argv, input.Text, "/dev/null", kDeploymentTimeLimit);
  if (!result.started) {
    line(Quoted(std::string("unable to start ") + kRemoteToolFileName));
    return std::nullopt;
  }
  if (result.exitCode != 0) {
    postFailure(result.exitCode);
    PostToolLines(result.errorOutput, password.Text, line);
  }
  return result.exitCode;
}

// The two lines of a failed remote installation: the exit code's text plain and quoted.
std::function<void(int)> PostRemoteFailure(const std::string& host, const TLinePoster& line) {
  return [host, line](int exitCode) {
    line(RemoteToolErrorText(exitCode, host));
    line(Quoted(RemoteToolExitText(exitCode, host)));
  };
}

// Whether a remote failure with this code leaves login and sudo usable for starting the agent
// again: not when they were refused (trying again would only repeat a wrong password to sudo).
bool RemoteRightsMayHold(int exitCode) {
  namespace code = protocol::exitcode;
  switch (exitCode) {
    case code::RemoteInvalidName:
    case code::RemoteHostKeyUnknown:
    case code::RemoteHostKeyChanged:
    case code::RemoteHostUnreachable:
    case code::RemoteLoginRefused:
    case code::RemoteSudoRefusedPassword:
    case code::RemoteSudoNotAllowed:
    case code::RemoteSudoCommandNotAllowed:
    case code::RemoteToolMissing:
    case code::RemotePasswordTooLong:
      return false;
    default:
      return true;
  }
}

void StartRemoteAgentAgain(const TDeploymentOrder& order, const std::filesystem::path& folder, int failure,
                           const TLinePoster& line) {
  const std::string host = TrimmedText(order.Host);
  if (!RemoteRightsMayHold(failure)) {
    line(Quoted(kLeftStopped + RemoteToolExitText(failure, host)));
    return;
  }
  const std::vector<std::string> arguments{"\\\\" + host, "-h", "-u \"" + TrimmedText(order.UserName) + "\"",
                                           kRemoteSystemctl, "start", platform::kServiceUnitName};
  const auto postFailure = [&](int exitCode) {
    line(Quoted(kLeftStopped + (exitCode == protocol::exitcode::RemoteProgramFailed
                                    ? std::string(kRemoteSystemctl) + " start " + platform::kServiceUnitName +
                                          " failed on " + host
                                    : RemoteToolExitText(exitCode, host))));
  };
  const auto restarted = RunRemoteTool(order, folder, arguments, line, postFailure);
  if (restarted == 0) line(kStartedAgain);
  if (!restarted) line(Quoted(kLeftStopped + std::string(kRemoteToolFileName) + " did not start"));
}

void RunRemote(const TDeploymentOrder& order, const std::filesystem::path& folder, const TLinePoster& line) {
  const bool upgrade = order.Kind == dkRemoteUpgrade;
  line(upgrade ? "Remote Agent upgrade started" : "Remote Agent installation started");
  const std::string host = TrimmedText(order.Host);
  if (!platform::IsPlainHostName(host)) {
    line("Error - \"Not a plain host name or address: " + host + "\"");
    return;
  }
  const auto exitCode =
      RunRemoteTool(order, folder, RemoteToolArguments(host, order.UserName), line, PostRemoteFailure(host, line));
  if (exitCode == 0) {
    line(upgrade ? "Remote Agent upgrade completed" : "Remote Agent installation completed");
    return;
  }
  if (upgrade) StartRemoteAgentAgain(order, folder, exitCode.value_or(protocol::exitcode::RemoteToolMissing), line);
}

}  // namespace

TDeployProgressPoster PostDeployProgressTo(QObject* receiver) {
  QPointer<QObject> target(receiver);
  return [target](std::unique_ptr<TDeployProgressRec> rec) {
    if (target.isNull()) return;
    QCoreApplication::postEvent(target.data(), new TDeployProgressEvent(std::move(rec)));
  };
}

void RunDeployment(const TDeploymentOrder& order, const std::filesystem::path& consoleFolder,
                   const TDeployProgressPoster& post) {
  const auto line = [&](const std::string& text) { post(MakeDeployProgressRec(order.Host, text, order.Kind)); };
  line("Agent installation started");
  switch (order.Kind) {
    case dkLocalUpgrade:
      RunLocalUpgrade(consoleFolder, line);
      break;
    case dkRemoteInstallation:
    case dkRemoteUpgrade:
      RunRemote(order, consoleFolder, line);
      break;
    default:
      break;
  }
}

bool CheckUpgradeRights(const TDeploymentOrder& order, const std::filesystem::path& consoleFolder,
                        const TDeployProgressPoster& post) {
  const auto line = [&](const std::string& text) { post(MakeDeployProgressRec(order.Host, text, order.Kind)); };
  const std::string host = TrimmedText(order.Host);
  bool passed = false;
  if (order.Kind == dkLocalUpgrade) {
    passed = RunLocalSetup(consoleFolder, kCheckSwitch, line) == 0;
  } else if (order.Kind == dkRemoteUpgrade) {
    if (!platform::IsPlainHostName(host)) {
      line("Error - \"Not a plain host name or address: " + host + "\"");
    } else {
      passed = RunRemoteTool(order, consoleFolder, RemoteToolArguments(host, order.UserName, kCheckSwitch), line,
                             PostRemoteFailure(host, line)) == 0;
    }
  }
  line(passed ? "Rights for the upgrade checked: the agent is asked to shut down"
              : "The upgrade was not started: the agent keeps running");
  return passed;
}

void StartUpgradeCheckThread(TDeploymentOrder order, const std::filesystem::path& consoleFolder,
                             TDeployProgressPoster post, std::function<void()> passed) {
  std::thread([order = std::move(order), consoleFolder, post = std::move(post), passed = std::move(passed)]() mutable {
    try {
      if (CheckUpgradeRights(order, consoleFolder, post)) passed();
    } catch (const std::exception&) {
      // A failure inside the process runner ends the check; the agent is not asked to shut down.
    }
    platform::WipeSecret(order.Password);
  }).detach();
}

void StartDeploymentThread(TDeploymentOrder order, const std::filesystem::path& consoleFolder,
                           TDeployProgressPoster post) {
  std::thread([order = std::move(order), consoleFolder, post = std::move(post)]() mutable {
    try {
      RunDeployment(order, consoleFolder, post);
    } catch (const std::exception&) {
      // A failure inside the process runner ends the thread without further lines.
    }
    platform::WipeSecret(order.Password);
  }).detach();
}

}  // namespace harlune::core
