// psexec.exe: copies a program to a remote host over scp and runs it there with administrator
// rights through ssh and sudo -S (without -c it runs the remote host's own program so). A copy
// left on the remote host by a step that failed is removed. The password is the first line of standard input. On failure it
// prints what went wrong and the last lines that ssh, scp, sudo or the program wrote, and ends
// with one of the exit codes of protocol/DeployToolExitCodes.h.

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>

#include "deploy/RemoteRun.h"
#include "platform/system/ProcessRunner.h"
#include "platform/system/Secret.h"
#include "platform/system/ToolErrorLines.h"
#include "protocol/DeployToolExitCodes.h"

namespace {

namespace code = harlune::protocol::exitcode;

constexpr std::size_t kShownToolLines = 6;
const auto kStepTimeLimit = std::chrono::minutes(30);
const auto kCleanUpTimeLimit = std::chrono::minutes(2);

// Whether a step that failed so may have left a copy on the remote host: ssh reached it.
bool MayHaveConnected(int failure) {
  return failure != code::RemoteHostUnreachable && failure != code::RemoteHostKeyUnknown &&
         failure != code::RemoteHostKeyChanged && failure != code::RemoteLoginRefused;
}

std::string Tool(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0' ? value : fallback;
}

std::string RandomRemoteName() {
  std::random_device source;
  const char* digits = "0123456789abcdef";
  std::string name = ".harlune-run-";
  for (int i = 0; i < 16; ++i) name += digits[source() % 16];
  return name;
}

// The password: the first line of standard input.
std::string ReadPassword() {
  std::string line;
  std::getline(std::cin, line);
  return line;
}

// The exit code for a finished step; on failure what went wrong is printed first.
int Report(harlune::deploy::TRemoteStep step, const std::string& host, const harlune::platform::ProcessResult& result,
           const std::string& password) {
  using namespace harlune;
  std::string errors = result.errorOutput;
  platform::HideSecret(errors, password);
  const int failure = deploy::RemoteFailureCode(step, result.exitCode, errors);
  if (failure == code::Done) return failure;
  std::cerr << "psexec: " << deploy::RemoteFailureLine(failure, host, result.exitCode, errors) << "\n";
  if (result.timedOut) std::cerr << "psexec: stopped after " << kStepTimeLimit.count() << " minutes\n";
  for (const auto& line : platform::LastToolErrorLines(errors, kShownToolLines)) std::cerr << line << "\n";
  platform::WipeSecret(errors);
  return failure;
}

int Run(const std::vector<std::string>& arguments) {
  using namespace harlune;
  deploy::TRemoteRunRequest request;
  try {
    request = deploy::ParseRemoteRunArguments(arguments);
  } catch (const std::exception& error) {
    std::cerr << "psexec: " << error.what() << "\n";
    return code::RemoteInvalidName;
  }
  const auto runnerFolder = std::filesystem::canonical("/proc/self/exe").parent_path().string();
  const auto program = request.Copy ? deploy::ResolveProgram(request.Program, runnerFolder) : request.Program;
  if (request.Copy && !std::filesystem::is_regular_file(program)) {
    std::cerr << "psexec: unable to find " << program << "\n";
    return code::RemoteToolMissing;
  }
  const platform::TSecretText password(ReadPassword());
  const auto remoteName = RandomRemoteName();
  const std::string ssh = Tool("HARLUNE_SSH_PROGRAM", "/usr/bin/ssh");

  // A copy that may be on the remote host after a failed step is removed; the run removes it
  // itself when it gets that far.
  const auto removeCopy = [&](int failure) {
    if (!request.Copy || !MayHaveConnected(failure)) return;
    std::vector<std::string> remove{ssh};
    for (auto& word : deploy::RemoveCopyArguments(request, remoteName)) remove.push_back(std::move(word));
    platform::RunProcessKeepingErrors(remove, std::nullopt, "/dev/null", kCleanUpTimeLimit);
  };

  if (request.Copy) {
    std::vector<std::string> copy{Tool("HARLUNE_SCP_PROGRAM", "/usr/bin/scp")};
    for (auto& word : deploy::CopyArguments(request, program, remoteName)) copy.push_back(std::move(word));
    const auto copied = platform::RunProcessKeepingErrors(copy, std::nullopt, "/dev/null", kStepTimeLimit);
    if (!copied.started) {
      std::cerr << "psexec: unable to start " << copy.front() << "\n";
      return code::RemoteToolMissing;
    }
    if (const int failure = Report(deploy::TRemoteStep::Copy, request.Host, copied, password.Text)) {
      removeCopy(failure);
      return failure;
    }
  }

  std::vector<std::string> run{ssh};
  for (auto& word : deploy::RunArguments(request, remoteName)) run.push_back(std::move(word));
  const platform::TSecretText input(password.Text + "\n");
  const auto ran = platform::RunProcessKeepingErrors(run, input.Text, "/dev/null", kStepTimeLimit);
  if (!ran.started) {
    std::cerr << "psexec: unable to start " << run.front() << "\n";
    removeCopy(code::RemoteCopyFailed);
    return code::RemoteToolMissing;
  }
  const int failure = Report(deploy::TRemoteStep::Run, request.Host, ran, password.Text);
  if (failure != code::Done && (ran.exitCode < 0 || ran.exitCode == 255)) removeCopy(failure);
  return failure;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::cerr << "psexec: " << error.what() << "\n";
    return code::RemoteConnectionFailed;
  }
}
