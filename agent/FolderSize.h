#pragma once
// Command 4: the size of a folder with all its subfolders.

#include <cstdint>
#include <filesystem>

#include "agent/TargetCalls.h"

namespace harlune::agent {

// Adds into total the sizes of everything below folder, depth first, summing as it lists.
// Every entry that is not a directory adds its own size (a symbolic link adds the size of the link
// itself, never of its target). Directories add nothing themselves; hidden (dot-named) ones, those on
// another file system than folder, those reached through a symbolic link and those already walked
// (a folder reached again through a bind mount) are not descended.
// The walk holds a bounded number of descriptors whatever the depth of the tree. A folder that
// cannot be opened for its permissions, and an entry that vanishes meanwhile, add nothing; any
// other failure to read a part of the tree raises, naming that part. progress, when given, is
// told once per entry.
void ScanFolderSize(const std::filesystem::path& folder, uint64_t& total, CallProgress* progress = nullptr);

}  // namespace harlune::agent
