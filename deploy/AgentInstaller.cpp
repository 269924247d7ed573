#include "deploy/AgentInstaller.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <vector>

#include "deploy/FolderTrust.h"
#include "deploy/InstallFile.h"
#include "deploy/InstallJournal.h"
#include "platform/system/ServiceUnit.h"

namespace harlune::deploy {

namespace {

constexpr mode_t kFolderMode = 0755;
constexpr mode_t kProgramMode = 0755;
constexpr mode_t kUnitMode = 0644;
// The unit's temporary files as the platform's atomic writer names them ("<unit>.tmp<pid>.<n>").
constexpr const char* kOldUnitTemporaryPrefix = "HlAgent.service.tmp";

std::optional<std::string> ReadIfPresent(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error))) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("Unable to read " + file.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

  void RefuseUnsafeFolders() const {
    RefuseUntrustedFolders(Files.Folder);
    RefuseUntrustedFolders(Files.UnitFolder);
  }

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
    HadProgram = IsPresent(Files.Program);
    OldUnitText = ReadIfPresent(Files.Unit);
  }

  void CreateFolders() {
    Preparing = true;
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

  // The new files beside their places and the old ones kept as links: nothing in place changes.
  void Prepare(const std::string& program) {
    WriteSyncedFile(Files.NewProgram, program, kProgramMode);
    const std::string unit = platform::AgentUnitText(Files.Program);
    UnitChanges = OldUnitText != unit;
    if (UnitChanges) WriteSyncedFile(Files.NewUnit, unit, kUnitMode);
    if (HadProgram && ::link(Files.Program.c_str(), Files.OldProgram.c_str()) != 0) FailOn("keep", Files.Program, errno);
    if (UnitChanges && OldUnitText && ::link(Files.Unit.c_str(), Files.OldUnit.c_str()) != 0) {
      FailOn("keep", Files.Unit, errno);
    }
  }

  void Commit() {
    WriteJournal(Files, {TJournalStage::Commit, HadProgram, OldUnitText.has_value()});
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
    Enabled = !OldUnitText.has_value();  // set first: a failing enable may have done part of its work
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
      const TJournal journal{TJournalStage::Undo, HadProgram, OldUnitText.has_value()};
      attempt([&] { WriteJournal(Files, journal); });
      if (Enabled) attempt([] { platform::RunSystemctl({"disable", platform::kServiceUnitName}); });
      if (attempt([&] { RollBack(Files, journal); })) attempt([&] { RemoveIfPresent(Files.Journal); });
      if (UnitChanges && platform::SystemdIsTold()) attempt([] { platform::RunSystemctl({"daemon-reload"}); });
    } else if (Preparing) {
      attempt([&] { RemoveTemporaries(Files); });
    }
    // The old agent may have been stopped for the upgrade: it is never left so when it can run.
    if ((Committed || Preparing) && HadProgram && OldUnitText) {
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
  bool HadProgram = false;
  std::optional<std::string> OldUnitText;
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
  RefuseUntrustedFolders(files.Folder);
  RefuseUntrustedFolders(files.UnitFolder);
  RefuseUnwritableFolder(files.Folder);
  RefuseUnwritableFolder(files.UnitFolder);
}

void InstallAgent(const std::string& program, const std::filesystem::path& folder, std::ostream& out) {
  TInstallation installation(folder, out);
  installation.RefuseUnsafeFolders();
  try {
    installation.FinishInterrupted();
    installation.CreateFolders();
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
