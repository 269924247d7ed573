/*
 * Derives the fixed paths of one installation (program, unit, and their hidden .new/.old siblings)
 * and stores the journal as one of eight exact texts, read back by comparing the file against each
 * text in turn.
 */
#include "deploy/InstallJournal.h"

#include <stdexcept>
#include <string>

#include "deploy/InstallFile.h"
#include "platform/system/ServiceUnit.h"

namespace harlune::deploy {

namespace {

constexpr const char* kCommit = "commit";
constexpr const char* kUndo = "undo";
// Well above the longest journal text, "commit\nno program\nno unit\n". A larger file makes
// ReadAtMost give nothing, which matches no text and throws.
constexpr std::size_t kMaxJournal = 256;

// For example, {Undo, true, false} gives "undo\nprogram\nno unit\n". None is written as "commit".
std::string JournalText(const TJournal& journal) {
  return std::string(journal.Stage == TJournalStage::Undo ? kUndo : kCommit) + "\n" +
         (journal.HadProgram ? "program\n" : "no program\n") + (journal.HadUnit ? "unit\n" : "no unit\n");
}

}  // namespace

TInstallFiles InstallFilesFor(const std::filesystem::path& folder) {
  TInstallFiles files;
  // Normalized so that equivalent spellings of a folder, such as "a/./b" and "a/b", give the same
  // paths.
  files.Folder = std::filesystem::absolute(folder).lexically_normal();
  files.Program = files.Folder / "HarluneAgent";
  files.NewProgram = files.Folder / ".HarluneAgent.new";
  files.OldProgram = files.Folder / ".HarluneAgent.old";
  files.Journal = files.Folder / ".HarluneAgent.journal";
  files.NewJournal = files.Folder / ".HarluneAgent.journal.new";
  files.UnitFolder = std::filesystem::absolute(platform::UnitFolder()).lexically_normal();
  files.Unit = files.UnitFolder / platform::kServiceUnitName;
  files.NewUnit = files.UnitFolder / (std::string(".") + platform::kServiceUnitName + ".new");
  files.OldUnit = files.UnitFolder / (std::string(".") + platform::kServiceUnitName + ".old");
  return files;
}

TJournal ReadJournal(const TInstallFiles& files) {
  if (!IsPresent(files.Journal)) return {};
  const std::string text = ReadAtMost(files.Journal, kMaxJournal).value_or("");
  // Tries all eight Commit/Undo and program/unit combinations. None is never a candidate, so only
  // an absent file yields Stage None.
  for (const auto stage : {TJournalStage::Commit, TJournalStage::Undo}) {
    for (const bool hadProgram : {false, true}) {
      for (const bool hadUnit : {false, true}) {
        const TJournal journal{stage, hadProgram, hadUnit};
        if (text == JournalText(journal)) return journal;
      }
    }
  }
  throw std::runtime_error("The installation journal " + files.Journal.string() +
                           " cannot be read; remove it once the agent's files are checked by hand");
}

void WriteJournal(const TInstallFiles& files, const TJournal& journal) {
  // Writing to NewJournal and then renaming means a reader sees either the previous journal or the
  // complete new one.
  WriteSyncedFile(files.NewJournal, JournalText(journal), 0600);
  RenameSynced(files.NewJournal, files.Journal);
}

}  // namespace harlune::deploy
