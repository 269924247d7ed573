/*
 * Reads CLOCK_BOOTTIME, which keeps counting through suspend, and gives it as milliseconds or as
 * hex digits of its low half.
 */
#include "platform/system/TickCount.h"

#include <time.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "platform/system/SystemError.h"

namespace harlune::platform {

uint64_t TickCountMs() {
  timespec now{};
  if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0) {
    throw std::runtime_error("Unable to read the boot time clock: " + SystemErrorText(errno));
  }
  // Nanoseconds are truncated: 5 s and 999,999,999 ns give 5999 ms.
  return static_cast<uint64_t>(now.tv_sec) * 1000U + static_cast<uint64_t>(now.tv_nsec) / 1'000'000U;
}

std::string GetTickCountHex() {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(TickCountMs() & 0xFFFFFFFFU));
  return text;
}

}  // namespace harlune::platform
