#pragma once

#include <filesystem>

namespace harlune::platform {

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
// Raises when neither it nor the home folder can be found.
std::filesystem::path UserDataFolder();

}  // namespace harlune::platform
