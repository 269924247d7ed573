// psexec.exe: copies a program to a remote host over scp and runs it there with administrator
// rights through ssh and sudo -S (without -c it runs the remote host's own program so). A copy
// left on the remote host by a step that failed is removed. The password is the first line of
// standard input; one longer than sudo reads is refused before anything is copied. On failure it
// prints what went wrong and the last lines that ssh, scp, sudo or the program wrote, and ends
// with one of the exit codes of protocol/DeployToolExitCodes.h. It ends with the program that
// started it (the console), and SIGTERM, SIGINT or SIGHUP end it at once together with the ssh
// or scp under way.

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>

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

// The password: the first line of standard input, read no further than one byte past the
// longest that sudo reads.
std::string ReadPassword() {
  std::string line;
  for (int c = 0; line.size() <= code::kMaxSudoPasswordBytes && (c = std::cin.get()) != EOF && c != '\n';) {
    line += static_cast<char>(c);
  }
  return line;
}

// The program that started this one ends it when it ends (however it ends), and a request to end
// takes the tools under way with it, so that no ssh or scp is left hanging.
void EndWithTheStarter() {
  sigset_t ending;
  sigemptyset(&ending);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, signal);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);  // before any thread starts, so all inherit it
  const pid_t starter = ::getppid();
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != starter) ::raise(SIGTERM);  // the starter ended before it could be watched
  std::thread([ending] {
    int signal = 0;
    sigwait(&ending, &signal);
    harlune::platform::KillRunningTools();
    static const char said[] = "psexec: stopped; the ssh or scp under way was ended\n";
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, said, sizeof said - 1);
    std::_Exit(128 + signal);
  }).detach();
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
  if (password.Text.size() > code::kMaxSudoPasswordBytes) {
    std::cerr << "psexec: " << deploy::RemoteFailureLine(code::RemotePasswordTooLong, request.Host, 0, "") << "\n";
    return code::RemotePasswordTooLong;
  }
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
  platform::ProcessResult ran;
  try {
    ran = platform::RunProcessKeepingErrors(run, input.Text, "/dev/null", kStepTimeLimit);
  } catch (...) {
    removeCopy(code::RemoteCopyFailed);
    throw;
  }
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
  EndWithTheStarter();
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::cerr << "psexec: " << error.what() << "\n";
    return code::RemoteConnectionFailed;
  }
}
