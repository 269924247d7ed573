#pragma once

#include <filesystem>
#include <string_view>
#include <sys/types.h>

namespace harlune::platform {

// Writes text through a temporary file in the same folder and renames it over the target, so a
// reader never sees half a file; the file gets exactly the given mode. Raises
// "Unable to write " + path + " " + the system's message on failure.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view text, mode_t mode);

}  // namespace harlune::platform
