#pragma once
// The files of one installation of the agent and the journal that lets the next run of the
// installer finish or undo a run that was cut off.
//
// A run writes the new program and unit beside their places (".new") and keeps the old ones
// (".old": a hard link, or root's own copy of the bytes of a file that is not as the installer
// leaves it, so that no one else's file is ever put back); nothing in place has changed yet, so a
// run cut off here is undone by removing those files. Then the journal says "commit" and the new files are renamed into place:
// a run cut off after that point is finished by renaming what is left. When a later step fails the
// journal says "undo" before the old files are renamed back, so a run cut off while it takes its
// work back is taken back by the next one.

#include <filesystem>

namespace harlune::deploy {

struct TInstallFiles {
  std::filesystem::path Folder, Program, NewProgram, OldProgram, Journal, NewJournal;
  std::filesystem::path UnitFolder, Unit, NewUnit, OldUnit;
};

// The files for a program folder and the unit folder of this PC (platform::UnitFolder()).
TInstallFiles InstallFilesFor(const std::filesystem::path& folder);

enum class TJournalStage { None, Commit, Undo };

struct TJournal {
  TJournalStage Stage = TJournalStage::None;
  bool HadProgram = false;  // whether a program was in place before the run
  bool HadUnit = false;     // whether a unit was in place before the run
};

// The journal left in the program folder; Stage None when there is none. Raises when it cannot be
// read or holds anything else than a journal.
TJournal ReadJournal(const TInstallFiles& files);
// Writes the journal through its temporary file and a rename, both synced. Raises on failure.
void WriteJournal(const TInstallFiles& files, const TJournal& journal);

}  // namespace harlune::deploy
