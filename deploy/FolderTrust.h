#pragma once
// The installer writes a program that runs as root: every folder and symbolic link on the way to
// it must be one that only root (or the installer's own user) can change.

#include <filesystem>

namespace harlune::deploy {

// Raises with a message naming the first folder or symbolic link on the way to folder, as given
// and through every link it passes (the folder itself, when it exists, and each one above it),
// that belongs to another user than root or the installer's own, or a folder that its group or
// other users may write to. A folder above (not the folder itself) may be writable by all when it
// is sticky and root's, like /tmp: others cannot rename or remove what root put there. So no one
// else can repoint the path that the unit names. Checks only; writes nothing.
void RefuseUntrustedFolders(const std::filesystem::path& folder);

// Raises with a message naming file when something else than a plain file (a symbolic link, a
// folder, ...) is at its name: the installer replaces plain files only. Nothing there is no failure.
void RefuseNonPlainFile(const std::filesystem::path& file);

// Raises with a message when the installer may not write where folder is (or would be created):
// the deepest existing folder on its way is not writable for this process.
void RefuseUnwritableFolder(const std::filesystem::path& folder);

}  // namespace harlune::deploy
