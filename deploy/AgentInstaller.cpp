#include "deploy/AgentInstaller.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/system/AtomicFile.h"
#include "platform/system/FileDescriptor.h"
#include "platform/system/ProcessRunner.h"
#include "platform/system/ServiceUnit.h"
#include "platform/system/SystemError.h"

namespace harlune::deploy {

namespace {

constexpr std::chrono::minutes kToolTimeLimit{2};
constexpr mode_t kFolderMode = 0755;
constexpr mode_t kProgramMode = 0755;
constexpr mode_t kUnitMode = 0644;

void RunStep(const std::vector<std::string>& argv, const std::string& what) {
  const auto result = platform::RunProcess(argv, "/dev/null", kToolTimeLimit);
  if (!result.started) throw std::runtime_error("Unable to start " + argv.front());
  if (result.timedOut) throw std::runtime_error(what + " did not finish in time");
  if (result.exitCode != 0) throw std::runtime_error(what + " failed with exit code " + std::to_string(result.exitCode));
}

[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& path, int error) {
  throw std::runtime_error("Unable to " + what + " " + path.string() + ": " + platform::SystemErrorText(error));
}

// Mode and, as root, owner root of a file or folder the installer made.
void Settle(int fd, const std::filesystem::path& path, mode_t mode) {
  if (::geteuid() == 0 && ::fchown(fd, 0, 0) != 0) Fail("give root", path, errno);
  if (::fchmod(fd, mode) != 0) Fail("set the mode of", path, errno);
}

void SettleFolder(const std::filesystem::path& folder) {
  const platform::FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) Fail("open", folder, errno);
  Settle(fd.get(), folder, kFolderMode);
}

// An install folder that others may write to would let them replace a program that runs as root:
// one left so by an earlier installation is closed, a shared one (sticky, like /tmp) refused.
void CloseOpenFolder(const std::filesystem::path& folder) {
  const platform::FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) Fail("open", folder, errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) Fail("read", folder, errno);
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0) return;
  if ((info.st_mode & S_ISVTX) != 0) {
    throw std::runtime_error("The install folder " + folder.string() + " is shared by all users and cannot hold the agent");
  }
  if (::fchmod(fd.get(), info.st_mode & 07755) != 0) Fail("set the mode of", folder, errno);
}

std::optional<std::string> ReadIfPresent(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error))) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("Unable to read " + file.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TellSystemd() { return platform::SystemdRuns() && std::getenv("HARLUNE_UNIT_DIR") == nullptr; }

// What one installation has written, taken back unless it is kept: the files it wrote, the unit
// as it was, the old program, and the folders it created (only when they are empty again).
class TInstallation {
 public:
  TInstallation(const std::filesystem::path& folder, std::ostream& out)
      : Folder(folder), Program(folder / "HarluneAgent"), Fresh(folder / ".HarluneAgent.new"),
        Kept(folder / ".HarluneAgent.old"), Unit(platform::AgentUnitPath()), OldUnit(ReadIfPresent(Unit)), Out(out) {
    std::error_code error;
    HadProgram = std::filesystem::exists(std::filesystem::symlink_status(Program, error));
  }
  TInstallation(const TInstallation&) = delete;
  TInstallation& operator=(const TInstallation&) = delete;
  ~TInstallation() {
    if (!Done) TakeBack();
  }

  void CreateFolders() {
    std::vector<std::filesystem::path> missing;
    for (auto path = Folder; !path.empty() && !std::filesystem::exists(path); path = path.parent_path()) {
      missing.push_back(path);
      if (path == path.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
      if (::mkdir(it->c_str(), 0700) != 0) Fail("create", *it, errno);
      CreatedFolders.push_back(*it);
      SettleFolder(*it);
    }
    CloseOpenFolder(Folder);
  }

  void WriteProgram(const std::string& program) {
    ::unlink(Fresh.c_str());  // left behind by an installer that did not clean up after itself
    platform::FileDescriptor fd(::open(Fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
    if (fd.get() < 0) Fail("write", Fresh, errno);
    WroteFresh = true;
    for (std::size_t written = 0; written < program.size();) {
      const ssize_t count = ::write(fd.get(), program.data() + written, program.size() - written);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) Fail("write", Fresh, count < 0 ? errno : ENOSPC);
      written += static_cast<std::size_t>(count);
    }
    if (::fsync(fd.get()) != 0) Fail("write", Fresh, errno);
    Settle(fd.get(), Fresh, kProgramMode);
    if (::close(fd.release()) != 0) Fail("write", Fresh, errno);
  }

  void WriteUnit() {
    WroteUnit = true;
    platform::InstallAgentService(Program, Out);
  }

  // The new program takes the old one's place; the old one is kept beside it until the end.
  void PutProgramInPlace() {
    if (HadProgram) {
      ::unlink(Kept.c_str());
      if (::link(Program.c_str(), Kept.c_str()) != 0) Fail("keep", Program, errno);
      KeptOld = true;
    }
    if (::rename(Fresh.c_str(), Program.c_str()) != 0) Fail("rename into", Program, errno);
    WroteFresh = false;
    Replaced = true;
    Out << "Installed " << Program.string() << "\n";
  }

  void StartService() {
    if (!TellSystemd()) return;
    RunStep({"/usr/bin/systemctl", "restart", platform::kServiceUnitName}, "Starting the service");
    Out << "Service started\n";
  }

  void Keep() {
    Done = true;
    if (KeptOld) ::unlink(Kept.c_str());
  }

 private:
  void TakeBack() noexcept {
    try {
      if (WroteFresh) ::unlink(Fresh.c_str());
      if (Replaced) {
        if (KeptOld) {
          ::rename(Kept.c_str(), Program.c_str());
        } else {
          ::unlink(Program.c_str());
        }
      } else if (KeptOld) {
        ::unlink(Kept.c_str());
      }
      if (WroteUnit) {
        if (OldUnit) {
          platform::WriteFileAtomically(Unit, *OldUnit, kUnitMode);
        } else {
          ::unlink(Unit.c_str());
        }
      }
      for (auto it = CreatedFolders.rbegin(); it != CreatedFolders.rend(); ++it) ::rmdir(it->c_str());
      if (HadProgram && OldUnit && TellSystemd()) {
        RunStep({"/usr/bin/systemctl", "daemon-reload"}, "Reloading systemd");
        RunStep({"/usr/bin/systemctl", "start", platform::kServiceUnitName}, "Starting the old service");
        Out << "The old agent was started again\n";
      }
    } catch (const std::exception& error) {
      std::cerr << "HLAgentSetup: taking the installation back: " << error.what() << "\n";
    }
  }

  std::filesystem::path Folder, Program, Fresh, Kept, Unit;
  std::optional<std::string> OldUnit;
  std::ostream& Out;
  bool HadProgram = false;
  std::vector<std::filesystem::path> CreatedFolders;
  bool WroteFresh = false, WroteUnit = false, KeptOld = false, Replaced = false, Done = false;
};

}  // namespace

std::filesystem::path InstallFolder() {
  const char* folder = std::getenv("HARLUNE_INSTALL_DIR");
  return folder != nullptr && *folder != '\0' ? std::filesystem::path(folder) : std::filesystem::path(kDefaultInstallFolder);
}

void InstallAgent(const std::string& program, const std::filesystem::path& folder, std::ostream& out) {
  TInstallation installation(std::filesystem::absolute(folder), out);
  installation.CreateFolders();
  installation.WriteProgram(program);
  installation.WriteUnit();
  installation.PutProgramInPlace();
  installation.StartService();
  installation.Keep();
}

}  // namespace harlune::deploy
