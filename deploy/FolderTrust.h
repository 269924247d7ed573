#pragma once
// The installer writes a program that runs as root: every folder on the way to it must be one
// that only root (or the installer's own user) can change.

#include <filesystem>

namespace harlune::deploy {

// Raises with a message naming the first folder on the way to folder (the folder itself, when it
// exists, and each folder above it, after symbolic links are followed) that belongs to another
// user than root or the installer's own, or that its group or other users may write to. A folder
// above (not the folder itself) may be writable by all when it is sticky and root's, like /tmp:
// others cannot rename or remove what root put there. Checks only; writes nothing.
void RefuseUntrustedFolders(const std::filesystem::path& folder);

// Raises with a message when the installer may not write where folder is (or would be created):
// the deepest existing folder on its way is not writable for this process.
void RefuseUnwritableFolder(const std::filesystem::path& folder);

}  // namespace harlune::deploy
