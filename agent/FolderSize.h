#pragma once
// Command 4: the size of a folder with all its subfolders.

#include <cstdint>
#include <filesystem>

namespace harlune::agent {

// Adds into total the sizes of everything below folder, depth first, summing as it lists.
// Every entry that is not a directory adds its own size (a symbolic link adds the size of the link
// itself, never of its target). Directories add nothing themselves; hidden (dot-named) ones, those on
// another file system than folder, and those reached through a symbolic link are not descended.
// A folder that cannot be opened or read adds nothing.
void ScanFolderSize(const std::filesystem::path& folder, uint64_t& total);

}  // namespace harlune::agent
