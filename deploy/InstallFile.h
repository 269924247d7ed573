#pragma once
// The file steps of the installer: each one either done and synced, or raising with a message
// that names the file.

#include <filesystem>
#include <string_view>
#include <sys/types.h>

namespace harlune::deploy {

// Whether anything (also a dangling link) is at path.
bool IsPresent(const std::filesystem::path& path);

// Writes a new file at path (whatever was there is removed first) with the bytes, synced, with
// exactly the mode and, as root, owned by root.
void WriteSyncedFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

// Renames from over to and syncs the folder of to.
void RenameSynced(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes path; nothing there is no failure.
void RemoveIfPresent(const std::filesystem::path& path);

// A folder made with the mode (and, as root, owned by root) whatever the umask.
void MakeFolder(const std::filesystem::path& folder, mode_t mode);

[[noreturn]] void FailOn(const std::string& what, const std::filesystem::path& path, int error);

}  // namespace harlune::deploy
