#include "console/core/DeploymentRunner.h"

#include <QCoreApplication>
#include <QPointer>

#include <chrono>
#include <exception>
#include <thread>

#include "console/core/DeployToolTexts.h"
#include "console/core/LocalRootRights.h"
#include "platform/system/ProcessRunner.h"
#include "platform/system/Secret.h"
#include "platform/system/ServiceUnit.h"
#include "platform/system/ToolErrorLines.h"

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

// The agent was told to shut down for the upgrade; a PC is never left without it.
void StartAgentAgain(const TLinePoster& line) {
  if (!platform::SystemdRuns()) {
    line("Error - \"the agent could not be started again: systemd is not running on this PC\"");
    return;
  }
  const auto result = platform::RunProcessKeepingErrors({"systemctl", "start", platform::kServiceUnitName},
                                                        std::nullopt, "/dev/null", kServiceStartTimeLimit);
  if (result.started && result.exitCode == 0) {
    line("The old agent was started again");
    return;
  }
  line("Error - \"the agent could not be started again: systemctl start " + std::string(platform::kServiceUnitName) +
       " ended with exit code " + std::to_string(result.exitCode) + "\"");
  PostToolLines(result.errorOutput, "", line);
}

void RunLocalUpgrade(const std::filesystem::path& folder, const TLinePoster& line) {
  line("Agent upgrade started");
  const auto command = LocalRootCommand({(folder / kAgentSetupFileName).string(), kVerySilentSwitch});
  if (!command) {
    line(std::string("Error - \"") + kRootRightsNeededText + "\"");
    StartAgentAgain(line);
    return;
  }
  const auto result = platform::RunProcessKeepingErrors(*command, std::nullopt, "/dev/null", kDeploymentTimeLimit);
  if (result.started && result.exitCode == 0) {
    line("Agent installed");
    return;
  }
  line(result.started ? SetupFailedText(result.exitCode)
                      : std::string("Error - \"unable to start ") + kAgentSetupFileName + "\"");
  PostToolLines(result.errorOutput, "", line);
  StartAgentAgain(line);
}

void RunRemote(const TDeploymentOrder& order, const std::filesystem::path& folder, const TLinePoster& line) {
  const bool upgrade = order.Kind == dkRemoteUpgrade;
  line(upgrade ? "Remote Agent upgrade started" : "Remote Agent installation started");
  const std::string host = TrimmedText(order.Host);
  if (!platform::IsPlainHostName(host)) {
    line("Error - \"Not a plain host name or address: " + host + "\"");
    return;
  }
  std::vector<std::string> argv{(folder / kRemoteToolFileName).string()};
  for (auto& argument : RemoteToolArguments(host, order.UserName)) argv.push_back(std::move(argument));
  const platform::TSecretText password(TrimmedText(order.Password));
  const platform::TSecretText input(password.Text + "\n");
  const auto result = platform::RunProcessKeepingErrors(argv, input.Text, "/dev/null", kDeploymentTimeLimit);
  if (!result.started) {
    line(std::string("Error - \"unable to start ") + kRemoteToolFileName + "\"");
    return;
  }
  if (result.exitCode == 0) {
    line(upgrade ? "Remote Agent upgrade completed" : "Remote Agent installation completed");
    return;
  }
  line(RemoteToolErrorText(result.exitCode, host));
  line("Error - \"" + RemoteToolExitText(result.exitCode, host) + "\"");
  PostToolLines(result.errorOutput, password.Text, line);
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
