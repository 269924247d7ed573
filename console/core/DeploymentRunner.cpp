#include "console/core/DeploymentRunner.h"

#include <QCoreApplication>
#include <QPointer>

#include <chrono>
#include <exception>
#include <thread>

#include "platform/system/ProcessRunner.h"

namespace harlune::core {

namespace {

// An installation over the network may take long; a hung tool must not keep its thread forever.
constexpr std::chrono::minutes kDeploymentTimeLimit{30};

// The exit code of a run, or nothing when the program could not be started.
std::optional<int> RunTool(const std::vector<std::string>& argv, const std::optional<std::string>& input) {
  const auto result = platform::RunProcessWithInput(argv, input, "/dev/null", kDeploymentTimeLimit);
  if (!result.started) return std::nullopt;
  return result.exitCode;
}

void RunLocalUpgrade(const std::filesystem::path& folder, const std::function<void(const std::string&)>& line) {
  line("Agent upgrade started");
  const auto exitCode = RunTool({(folder / kAgentSetupFileName).string(), kVerySilentSwitch}, std::nullopt);
  if (!exitCode) return;
  line(*exitCode == 0 ? std::string("Agent installed") : SetupFailedText(*exitCode));
}

void RunRemote(const TDeploymentOrder& order, const std::filesystem::path& folder,
               const std::function<void(const std::string&)>& line) {
  const bool upgrade = order.Kind == dkRemoteUpgrade;
  line(upgrade ? "Remote Agent upgrade started" : "Remote Agent installation started");
  const std::string host = TrimmedText(order.Host);
  if (!IsPlainHostName(host)) {
    line("Error - \"Not a plain host name or address: " + host + "\"");
    return;
  }
  std::vector<std::string> argv{(folder / kRemoteToolFileName).string()};
  for (auto& argument : RemoteToolArguments(host, order.UserName)) argv.push_back(std::move(argument));
  std::string input = TrimmedText(order.Password) + "\n";
  std::optional<int> exitCode;
  try {
    exitCode = RunTool(argv, input);
  } catch (...) {
    WipeSecret(input);
    throw;
  }
  WipeSecret(input);
  if (!exitCode) return;
  if (*exitCode == 0) {
    line(upgrade ? "Remote Agent upgrade completed" : "Remote Agent installation completed");
    return;
  }
  line(ErrorCodeText(*exitCode));
  line("Error - \"" + ErrorCodeText(*exitCode) + "\"");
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
      // A failure to start the tool ends the thread without further lines.
    }
    WipeSecret(order.Password);
  }).detach();
}

void WipeSecret(std::string& secret) {
  volatile char* characters = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) characters[i] = '\0';
  secret.clear();
}

}  // namespace harlune::core
