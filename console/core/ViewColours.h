#pragma once
// The colours of the console's views. The values are written as Windows colour values (blue in
// the high byte, red in the low byte) and turned into red, green and blue here, and only here.

#include <cstdint>

namespace harlune::core {

struct TRgb {
  uint8_t Red = 0;
  uint8_t Green = 0;
  uint8_t Blue = 0;

  // 0xRRGGBB, the form Qt's colour values take.
  constexpr uint32_t Rgb24() const {
    return (static_cast<uint32_t>(Red) << 16) | (static_cast<uint32_t>(Green) << 8) | Blue;
  }
  friend constexpr bool operator==(const TRgb&, const TRgb&) = default;
};

constexpr TRgb FromWindowsColour(uint32_t bgr) {
  return TRgb{static_cast<uint8_t>(bgr & 0xFF), static_cast<uint8_t>((bgr >> 8) & 0xFF),
              static_cast<uint8_t>((bgr >> 16) & 0xFF)};
}

inline constexpr TRgb kFailureColour = FromWindowsColour(0x896BFA);   // red 250, green 107, blue 137
inline constexpr TRgb kSuccessColour = FromWindowsColour(0x60C85D);   // red 93, green 200, blue 96
inline constexpr TRgb kAmberColour = FromWindowsColour(0x4BBBF5);     // red 245, green 187, blue 75
inline constexpr TRgb kSilverColour = FromWindowsColour(0xC0C0C0);
inline constexpr TRgb kDiskUsedColour = FromWindowsColour(0x9C3F5C);  // red 92, green 63, blue 156
inline constexpr TRgb kWhiteColour = FromWindowsColour(0xFFFFFF);

}  // namespace harlune::core
