#pragma once
// A spin edit's range and the value it holds before anything is given to it.

#include <algorithm>
#include <cstdint>

namespace harlune::core {

// A value given to a spin edit is clamped to its range, so a stored value outside it shows, and
// comes back on OK, as the nearest bound.
struct TSpinBounds {
  int32_t Min;
  int32_t Max;
  int32_t Design;

  constexpr int32_t Clamp(int32_t value) const { return std::clamp(value, Min, Max); }
};

}  // namespace harlune::core
