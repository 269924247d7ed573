#pragma once
// The packed DOS date-time form of a local time (2-second resolution), as file ages are computed.

#include <cstdint>
#include <ctime>

namespace harlune::agent {

// Packs a local broken-down time: years before 1980 give 1980-01-01 00:00:00, years after 2107
// give 2107-12-31 23:59:58 (the form holds nothing else). Seconds are halved, so odd ones round down.
uint32_t PackDosDateTime(const std::tm& local);

// The broken-down local time that a packed value stands for.
std::tm UnpackDosDateTime(uint32_t packed);

}  // namespace harlune::agent
