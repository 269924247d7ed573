#pragma once
// The built installer in a temporary root: its program folder and unit folder redirected, and a
// stand-in for systemctl that records each call as a line ("enable HlAgent.service") and fails
// the verb it is told to fail, so the machine's own services stay untouched.

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/system/ProcessRunner.h"
#include "tests/deploy/FakeProgram.h"
#include "tests/fixtures/TempFolder.h"

namespace harlune::testing {

inline const std::string kSetupProgram = std::string(HARLUNE_BINARY_DIR) + "/console/ui/HLAgentSetup.exe";
inline const std::string kAgentProgram = std::string(HARLUNE_BINARY_DIR) + "/agent/HarluneAgent";
// A real ordinary user that every Debian system has: nobody.
inline constexpr uid_t kOrdinaryUser = 65534;

// The installer's folders redirected into a temporary root, set back afterwards.
class InstallRoot {
 public:
  InstallRoot(const std::filesystem::path& installFolder, const std::filesystem::path& unitFolder,
              const std::optional<std::filesystem::path>& systemctl = std::nullopt) {
    ::setenv("HARLUNE_INSTALL_DIR", installFolder.c_str(), 1);
    ::setenv("HARLUNE_UNIT_DIR", unitFolder.c_str(), 1);
    if (systemctl) ::setenv("HARLUNE_SYSTEMCTL", systemctl->c_str(), 1);
  }
  ~InstallRoot() {
    ::unsetenv("HARLUNE_INSTALL_DIR");
    ::unsetenv("HARLUNE_UNIT_DIR");
    ::unsetenv("HARLUNE_SYSTEMCTL");
  }
  InstallRoot(const InstallRoot&) = delete;
  InstallRoot& operator=(const InstallRoot&) = delete;
};

// The stand-in systemctl: appends its arguments to <file>.calls; the verb failVerb (when given)
// ends with exit code 1.
inline void WriteStandInSystemctl(const std::filesystem::path& file, const std::string& failVerb = "") {
  std::ofstream script(file);
  script << "#!/bin/sh\n"
         << "printf '%s\\n' \"$*\" >> '" << file.string() << ".calls'\n"
         << "[ \"$1\" = '" << failVerb << "' ] && exit 1\n"
         << "exit 0\n";
  script.close();
  std::filesystem::permissions(file, std::filesystem::perms::owner_all);
  std::filesystem::remove(file.string() + ".calls");
}

inline std::vector<std::string> SystemctlCalls(const std::filesystem::path& file) {
  std::vector<std::string> calls;
  std::ifstream in(file.string() + ".calls");
  for (std::string line; std::getline(in, line);) calls.push_back(line);
  return calls;
}

struct TSetupRun {
  int exitCode = -1;
  std::string errors;
};

// The installer with the argument (under the umask), waited for; its exit code and standard error.
inline TSetupRun RunSetupProgram(const std::filesystem::path& outFile, const std::string& argument = "/VERYSILENT",
                                 const std::string& umask = "022",
                                 const std::filesystem::path& setup = kSetupProgram) {
  const auto result = platform::RunProcessKeepingErrors(
      {"/bin/sh", "-c", "umask " + umask + "; exec \"$0\" \"$1\"", setup.string(), argument}, std::nullopt, outFile,
      std::chrono::seconds(120));
  return {result.started ? result.exitCode : -1, result.errorOutput};
}

inline std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace harlune::testing
