#include "deploy/AgentInstaller.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "platform/system/ProcessRunner.h"
#include "platform/system/ServiceUnit.h"

namespace harlune::deploy {

namespace {

constexpr std::chrono::minutes kToolTimeLimit{2};

void RunStep(const std::vector<std::string>& argv, const std::string& what) {
  const auto result = platform::RunProcess(argv, "/dev/null", kToolTimeLimit);
  if (!result.started) throw std::runtime_error("Unable to start " + argv.front());
  if (result.timedOut) throw std::runtime_error(what + " did not finish in time");
  if (result.exitCode != 0) throw std::runtime_error(what + " failed with exit code " + std::to_string(result.exitCode));
}

}  // namespace

std::filesystem::path InstallFolder() {
  const char* folder = std::getenv("HARLUNE_INSTALL_DIR");
  return folder != nullptr && *folder != '\0' ? std::filesystem::path(folder) : std::filesystem::path(kDefaultInstallFolder);
}

void InstallAgent(const std::string& program, const std::filesystem::path& folder, std::ostream& out) {
  std::filesystem::create_directories(folder);
  const auto target = folder / "HarluneAgent";
  const auto fresh = folder / ".HarluneAgent.new";
  {
    std::ofstream file(fresh, std::ios::binary | std::ios::trunc);
    file << program;
    file.close();
    if (!file) throw std::runtime_error("Unable to write " + fresh.string());
  }
  using std::filesystem::perms;
  std::filesystem::permissions(fresh, perms::owner_all | perms::group_read | perms::group_exec | perms::others_read |
                                          perms::others_exec);
  std::filesystem::rename(fresh, target);
  out << "Installed " << target.string() << "\n";
  RunStep({target.string(), "--install"}, "Installing the service");
  out << "Service unit written\n";
  if (platform::SystemdRuns() && std::getenv("HARLUNE_UNIT_DIR") == nullptr) {
    RunStep({"/usr/bin/systemctl", "restart", platform::kServiceUnitName}, "Starting the service");
    out << "Service started\n";
  }
}

}  // namespace harlune::deploy
