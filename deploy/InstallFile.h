#pragma once
// The file steps of the installer: each one either done and synced, or raising with a message
// that names the file.

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace harlune::deploy {

// Whether anything (also a dangling link) is at path.
bool IsPresent(const std::filesystem::path& path);

// Whether info shows what the installer leaves: exactly the mode and, as root, owned by root
// (user and group).
bool IsSettled(const struct stat& info, mode_t mode);

// Writes a new file at path (whatever was there is removed first) with the bytes, synced, with
// exactly the mode and, as root, owned by root.
void WriteSyncedFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

// Writes a new file at to as WriteSyncedFile does, with the bytes that the plain file from holds
// when it is opened (at most its size then, however it grows meanwhile). Reads from only, so
// whoever else holds a link to it keeps their file as it is.
void CopySyncedFile(const std::filesystem::path& from, const std::filesystem::path& to, mode_t mode);

// The bytes of the plain file at path, or nothing when it holds more than limit bytes.
std::optional<std::string> ReadAtMost(const std::filesystem::path& path, std::size_t limit);

// Renames from over to and syncs the folder of to.
void RenameSynced(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes path; nothing there is no failure.
void RemoveIfPresent(const std::filesystem::path& path);

// A folder made with the mode (and, as root, owned by root) whatever the umask.
void MakeFolder(const std::filesystem::path& folder, mode_t mode);

// Gives the existing folder (after links) exactly the mode and, as root, to root, when it has not
// got them yet.
void SettleFolder(const std::filesystem::path& folder, mode_t mode);

[[noreturn]] void FailOn(const std::string& what, const std::filesystem::path& path, int error);

}  // namespace harlune::deploy
