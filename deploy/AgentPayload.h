#pragma once
// The agent program carried inside the installer: appended to the installer's own file and
// followed by a trailer of a magic word and the payload's length (8 bytes, little-endian).

#include <cstdint>
#include <filesystem>
#include <string>

namespace harlune::deploy {

inline constexpr char kPayloadMagic[9] = "HLPAYLD1";
inline constexpr std::size_t kTrailerSize = 16;

// Writes installer followed by payload and the trailer to output. Raises on failure.
void PackInstaller(const std::filesystem::path& installer, const std::filesystem::path& payload,
                   const std::filesystem::path& output);

// The payload carried at the end of file. Raises when there is none or it is damaged.
std::string ReadPayload(const std::filesystem::path& file);

}  // namespace harlune::deploy
