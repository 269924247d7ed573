#pragma once
// The system's millisecond tick count: time since the system started, suspended time included.

#include <cstdint>
#include <string>

namespace harlune::platform {

// Milliseconds since boot, in 64 bits, so it never wraps.
uint64_t TickCountMs();

// The low 32 bits of the tick count as eight upper-case hexadecimal digits.
std::string GetTickCountHex();

}  // namespace harlune::platform
