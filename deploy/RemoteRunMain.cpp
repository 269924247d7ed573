// psexec.exe: copies a program to a remote host over scp and runs it there with administrator
// rights through ssh and sudo -S. The password is the first line of standard input.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>

#include "console/core/DeploymentRunner.h"
#include "deploy/RemoteRun.h"
#include "platform/system/ProcessRunner.h"

namespace {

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

int Run(const std::vector<std::string>& arguments) {
  using namespace harlune;
  const auto request = deploy::ParseRemoteRunArguments(arguments);
  const auto runnerFolder = std::filesystem::canonical("/proc/self/exe").parent_path().string();
  const auto program = deploy::ResolveProgram(request.Program, runnerFolder);
  if (!std::filesystem::is_regular_file(program)) throw std::runtime_error("Unable to find " + program);
  std::string password;
  std::getline(std::cin, password);
  const auto remoteName = RandomRemoteName();
  const auto limit = std::chrono::minutes(30);

  std::vector<std::string> copy{Tool("HARLUNE_SCP_PROGRAM", "/usr/bin/scp")};
  for (auto& word : deploy::CopyArguments(request, program, remoteName)) copy.push_back(std::move(word));
  const auto copied = platform::RunProcess(copy, "/dev/null", limit);
  if (!copied.started || copied.exitCode != 0) {
    core::WipeSecret(password);
    std::cerr << "psexec: unable to copy " << program << " to " << request.Host << "\n";
    return copied.exitCode > 0 ? copied.exitCode : 1;
  }
  std::vector<std::string> run{Tool("HARLUNE_SSH_PROGRAM", "/usr/bin/ssh")};
  for (auto& word : deploy::RunArguments(request, remoteName)) run.push_back(std::move(word));
  std::string input = password + "\n";
  core::WipeSecret(password);
  const auto ran = platform::RunProcessWithInput(run, input, "/dev/null", limit);
  core::WipeSecret(input);
  if (!ran.started) {
    std::cerr << "psexec: unable to start " << run.front() << "\n";
    return 1;
  }
  if (ran.exitCode != 0) std::cerr << "psexec: the program ended with exit code " << ran.exitCode << "\n";
  return ran.exitCode < 0 ? 1 : ran.exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::cerr << "psexec: " << error.what() << "\n";
    return 2;
  }
}
