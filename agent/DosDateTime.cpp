/*
 * Packs a local broken-down time into the 32-bit DOS form, with the date in the high 16 bits and
 * the time in the low 16, and unpacks it again. Years outside 1980..2107 are clamped to the form's
 * first or last moment before packing.
 */
#include "agent/DosDateTime.h"

namespace harlune::agent {

namespace {
constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2107;

uint32_t PackFields(int year, int month, int day, int hour, int minute, int second) {
  // Date bits: year - 1980 in bits 15..9, month in bits 8..5, day in bits 4..0. For example,
  // 2024-03-05 gives 44<<9 | 3<<5 | 5 = 22629.
  const auto date = static_cast<uint32_t>(year - kFirstYear) << 9 | static_cast<uint32_t>(month) << 5 |
                    static_cast<uint32_t>(day);
  const auto time = static_cast<uint32_t>(hour) << 11 | static_cast<uint32_t>(minute) << 5 |
                    static_cast<uint32_t>(second / 2);
  return date << 16 | time;
}

}  // namespace

uint32_t PackDosDateTime(const std::tm& local) {
  const int year = local.tm_year + 1900;
  if (year < kFirstYear) return PackFields(kFirstYear, 1, 1, 0, 0, 0);
  if (year > kLastYear) return PackFields(kLastYear, 12, 31, 23, 59, 58);
  return PackFields(year, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

std::tm UnpackDosDateTime(uint32_t packed) {
  std::tm local{};
  local.tm_year = static_cast<int>(packed >> 25) + kFirstYear - 1900;
  local.tm_mon = static_cast<int>(packed >> 21 & 0x0F) - 1;
  local.tm_mday = static_cast<int>(packed >> 16 & 0x1F);
  local.tm_hour = static_cast<int>(packed >> 11 & 0x1F);
  local.tm_min = static_cast<int>(packed >> 5 & 0x3F);
  local.tm_sec = static_cast<int>(packed & 0x1F) * 2;
  // tm_isdst -1 leaves it to mktime to decide whether daylight saving applies.
  local.tm_isdst = -1;
  return local;
}

}  // namespace harlune::agent
