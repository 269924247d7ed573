#include "deploy/AgentInstaller.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <vector>

#include "deploy/FolderTrust.h"
#include "deploy/InstallFile.h"
#include "deploy/InstallJournal.h"
#include "deploy/InstallLock.h"
#include "platform/system/ServiceUnit.h"

namespace harlune::deploy {

namespace {

constexpr mode_t kFolderMode = 0755;
constexpr mode_t kProgramMode = 0755;
constexpr mode_t kUnitMode = 0644;
// The unit's temporary files as the platform's atomic writer names them ("<unit>.tmp<pid>.<n>").
constexpr const char* kOldUnitTemporaryPrefix = "HlAgent.service.tmp";

// A unit longer than this is none that the installer wrote: it is read only this far.
constexpr std::size_t kMaxUnitText = 64 * 1024;

// What is at the name of the program or the unit before the run.
struct TFoundFile {
  bool Present = false;
  bool Settled = false;  // a plain file with one link, exactly as the installer leaves it
};

TFoundFile Look(const std::filesystem::path& file, mode_t mode) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) {
    if (errno == ENOENT) return {};
    FailOn("read", file, errno);
  }
  return {true, S_ISREG(info.st_mode) && info.st_nlink == 1 && IsSettled(info, mode)};
}

// Keeps the old file beside its place until the run is kept or taken back: the file itself (one
// more link) when it is as the installer leaves it, else root's own copy of its bytes, so that
// taking the run back never puts a file in place that someone else can write or holds a link to.
void KeepOld(const std::filesystem::path& file, const std::filesystem::path& kept, const TFoundFile& found,
             mode_t mode) {
  if (!found.Settled) return CopySyncedFile(file, kept, mode);
  if (::link(file.c_str(), kept.c_str()) != 0) FailOn("keep", file, errno);
}

// Every refusal that needs no writing: folders and links on the way, and what is at the names.
void RefuseUnsafePlaces(const TInstallFiles& files) {
  RefuseUntrustedFolders(files.Folder);
  RefuseUntrustedFolders(files.UnitFolder);
  RefuseNonPlainFile(files.Program);
  RefuseNonPlainFile(files.Unit);
}

void RenameIfPresent(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (IsPresent(from)) RenameSynced(from, to);
}

// Puts the new files in place; what is already in place stays.
void PutNewInPlace(const TInstallFiles& files) {
  RenameIfPresent(files.NewProgram, files.Program);
  RenameIfPresent(files.NewUnit, files.Unit);
}

void RemoveKeptOld(const TInstallFiles& files) {
  RemoveIfPresent(files.OldProgram);
  RemoveIfPresent(files.OldUnit);
}

// Puts the old files back; a file that was not there before the run is removed.
void RollBack(const TInstallFiles& files, const TJournal& journal) {
  if (IsPresent(files.OldProgram)) {
    RenameSynced(files.OldProgram, files.Program);
  } else if (!journal.HadProgram) {
    RemoveIfPresent(files.Program);
  }
  if (IsPresent(files.OldUnit)) {
    RenameSynced(files.OldUnit, files.Unit);
  } else if (!journal.HadUnit) {
    RemoveIfPresent(files.Unit);
  }
  // A kept link to a file that never left its place stays behind its rename, which does nothing.
  RemoveKeptOld(files);
  RemoveIfPresent(files.NewProgram);
  RemoveIfPresent(files.NewUnit);
}

// The files of a run that never reached its commit: nothing in place was changed.
void RemoveTemporaries(const TInstallFiles& files) {
  for (const auto* path : {&files.NewProgram, &files.OldProgram, &files.NewUnit, &files.OldUnit, &files.NewJournal}) {
    RemoveIfPresent(*path);
  }
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(files.UnitFolder, error)) {
    if (entry.path().filename().string().rfind(kOldUnitTemporaryPrefix, 0) == 0) RemoveIfPresent(entry.path());
  }
}

// One run of the installer. Steps in order; a step that fails raises, and TakeBack then undoes
// exactly what the run changed.
class TInstallation {
 public:
  TInstallation(const std::filesystem::path& folder, std::ostream& out) : Files(InstallFilesFor(folder)), Out(out) {}

  void RefuseUnsafe() const { RefuseUnsafePlaces(Files); }

  // Finishes or undoes a run that was cut off, and removes what it left behind.
  void FinishInterrupted() {
    const TJournal journal = ReadJournal(Files);
    if (journal.Stage == TJournalStage::Commit) {
      PutNewInPlace(Files);
      RemoveKeptOld(Files);
      Out << "An interrupted installation was finished\n";
    } else if (journal.Stage == TJournalStage::Undo) {
      if (!journal.HadUnit && platform::SystemdIsTold()) platform::RunSystemctl({"disable", platform::kServiceUnitName});
      RollBack(Files, journal);
      Out << "An interrupted installation was taken back\n";
    }
    RemoveTemporaries(Files);
    RemoveIfPresent(Files.Journal);
    FoundProgram = Look(Files.Program, kProgramMode);
    FoundUnit = Look(Files.Unit, kUnitMode);
    if (FoundUnit.Present) OldUnitText = ReadAtMost(Files.Unit, kMaxUnitText);
  }

  // The install folder is the installer's own: one that is root's but has another mode (left so by
  // hand or by a run cut off before it was settled) is settled. Missing folders are made.
  void PrepareFolders() {
    Preparing = true;
    if (IsPresent(Files.Folder)) SettleFolder(Files.Folder, kFolderMode);
    for (const auto* wanted : {&Files.Folder, &Files.UnitFolder}) {
      std::vector<std::filesystem::path> missing;
      for (auto path = *wanted; !IsPresent(path) && path != path.parent_path(); path = path.parent_path()) {
        missing.push_back(path);
      }
      for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        MakeFolder(*it, kFolderMode);
        CreatedFolders.push_back(*it);
      }
    }
  }

  // The new files beside their places and the old ones kept: nothing in place changes. A unit
  // whose text is the new one is kept only when it is as the installer leaves it; any other is
  // replaced by a new file, so no one else keeps a hold on it.
  void Prepare(const std::string& program) {
    WriteSyncedFile(Files.NewProgram, program, kProgramMode);
    const std::string unit = platform::AgentUnitText(Files.Program);
    UnitChanges = !FoundUnit.Settled || OldUnitText != unit;
    if (UnitChanges) WriteSyncedFile(Files.NewUnit, unit, kUnitMode);
    if (FoundProgram.Present) KeepOld(Files.Program, Files.OldProgram, FoundProgram, kProgramMode);
    if (UnitChanges && FoundUnit.Present) KeepOld(Files.Unit, Files.OldUnit, FoundUnit, kUnitMode);
  }

  void Commit() {
    WriteJournal(Files, {TJournalStage::Commit, FoundProgram.Present, FoundUnit.Present});
    Committed = true;
    PutNewInPlace(Files);
    Out << "Installed " << Files.Program.string() << "\n";
  }

  void StartService() {
    if (!platform::SystemdIsTold()) {
      Out << "systemd is not told about " << Files.Unit.string() << "\n";
      return;
    }
    if (UnitChanges) platform::RunSystemctl({"daemon-reload"});
    Enabled = !FoundUnit.Present;  // set first: a failing enable may have done part of its work
    platform::RunSystemctl({"enable", platform::kServiceUnitName});
    platform::RunSystemctl({"restart", platform::kServiceUnitName});
    Out << "Service started\n";
  }

  void Keep() {
    RemoveKeptOld(Files);
    RemoveIfPresent(Files.Journal);
    Preparing = Committed = false;
  }

  // Undoes what the run changed and says how it left the agent, one line each.
  std::vector<std::string> TakeBack() noexcept {
    std::vector<std::string> said;
    const auto attempt = [&said](const auto& step) {
      try {
        step();
        return true;
      } catch (const std::exception& error) {
        said.push_back(std::string("taking the installation back: ") + error.what());
        return false;
      }
    };
    if (Committed) {
      const TJournal journal{TJournalStage::Undo, FoundProgram.Present, FoundUnit.Present};
      attempt([&] { WriteJournal(Files, journal); });
      if (Enabled) attempt([] { platform::RunSystemctl({"disable", platform::kServiceUnitName}); });
      if (attempt([&] { RollBack(Files, journal); })) attempt([&] { RemoveIfPresent(Files.Journal); });
      if (UnitChanges && platform::SystemdIsTold()) attempt([] { platform::RunSystemctl({"daemon-reload"}); });
    } else if (Preparing) {
      attempt([&] { RemoveTemporaries(Files); });
    }
    // The old agent may have been stopped for the upgrade: it is never left so when it can run.
    if ((Committed || Preparing) && FoundProgram.Present && FoundUnit.Present) {
      if (!platform::SystemdIsTold()) {
        said.push_back("the old agent could not be started again: systemd is not running here");
      } else if (attempt([] { platform::RunSystemctl({"start", platform::kServiceUnitName}); })) {
        said.push_back("the old agent was started again");
      } else {
        said.push_back("the old agent could not be started again");
      }
    }
    for (auto it = CreatedFolders.rbegin(); it != CreatedFolders.rend(); ++it) ::rmdir(it->c_str());
    Preparing = Committed = false;
    return said;
  }

 private:
  TInstallFiles Files;
  std::ostream& Out;
  TFoundFile FoundProgram, FoundUnit;
  std::optional<std::string> OldUnitText;  // none when it is longer than any unit of ours
  std::vector<std::filesystem::path> CreatedFolders;
  bool Preparing = false, Committed = false, UnitChanges = false, Enabled = false;
};

}  // namespace

std::filesystem::path InstallFolder() {
  const char* folder = std::getenv("HARLUNE_INSTALL_DIR");
  return folder != nullptr && *folder != '\0' ? std::filesystem::path(folder) : std::filesystem::path(kDefaultInstallFolder);
}

void CheckInstallation(const std::filesystem::path& folder) {
  const TInstallFiles files = InstallFilesFor(folder);
  RefuseUnsafePlaces(files);
  RefuseUnwritableFolder(files.Folder);
  RefuseUnwritableFolder(files.UnitFolder);
}

void InstallAgent(const std::string& program, const std::filesystem::path& folder, std::ostream& out) {
  // Held to the end: a second run would take the first one's temporary files and journal for
  // those of a run that was cut off.
  const TInstallFiles files = InstallFilesFor(folder);
  const TInstallLock lock(InstallLockFile(files.Folder, files.UnitFolder), kInstallLockWait, out);
  TInstallation installation(folder, out);
  installation.RefuseUnsafe();
  try {
    installation.FinishInterrupted();
    installation.PrepareFolders();
    installation.Prepare(program);
    installation.Commit();
    installation.StartService();
    installation.Keep();
  } catch (const std::exception& error) {
    std::string message = error.what();
    for (const auto& line : installation.TakeBack()) message += "\nHLAgentSetup: " + line;
    throw std::runtime_error(message);
  }
}

}  // namespace harlune::deploy
