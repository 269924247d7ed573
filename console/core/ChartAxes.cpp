#include "console/core/ChartAxes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace harlune::core {

namespace {

constexpr double kMinute = 1.0 / 1440.0;
constexpr double kHour = 1.0 / 24.0;

constexpr std::array<double, 16> kTimeSteps{
    kMinute,     2 * kMinute, 5 * kMinute, 10 * kMinute, 15 * kMinute, 30 * kMinute, kHour, 2 * kHour,
    3 * kHour,   6 * kHour,   12 * kHour,  1.0,          2.0,          7.0,          14.0,  28.0,
};

// Rounding of whole multiples: a value a hair below a tick (from the double arithmetic of
// date-time values) counts as on it.
constexpr double kTolerance = 1e-9;

}  // namespace

TTimeTicks RoundTimeTicks(model::TDateTime from, model::TDateTime to, int maxTicks) {
  if (to < from) std::swap(from, to);
  maxTicks = std::max(maxTicks, 2);
  TTimeTicks ticks;
  for (double step : kTimeSteps) {
    ticks.StepDays = step;
    ticks.First = std::ceil(from / step - kTolerance) * step;
    ticks.Count = ticks.First > to ? 0 : static_cast<int>(std::floor((to - ticks.First) / step + kTolerance)) + 1;
    if (ticks.Count <= maxTicks) break;
  }
  return ticks;
}

TValueScale NiceValueScale(double lowest, double highest, int maxTicks) {
  if (highest < lowest) std::swap(lowest, highest);
  maxTicks = std::max(maxTicks, 1);
  const bool neverBelowZero = lowest >= 0.0;
  double span = highest - lowest;
  if (span <= 0.0) {  // one value: a span around it
    span = std::max(std::abs(highest), 1.0);
    lowest -= span / 2;
    if (neverBelowZero) lowest = std::max(lowest, 0.0);
    highest += span / 2;
    span = highest - lowest;
  }
  const double raw = span / maxTicks;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = power;
  for (double factor : {1.0, 2.0, 5.0, 10.0}) {
    step = factor * power;
    if (step >= raw - kTolerance * power) break;
  }
  TValueScale scale;
  scale.Step = step;
  scale.Min = std::floor(lowest / step + kTolerance) * step;
  if (neverBelowZero) scale.Min = std::max(scale.Min, 0.0);
  scale.Max = std::ceil(highest / step - kTolerance) * step;
  if (scale.Max <= scale.Min) scale.Max = scale.Min + step;
  return scale;
}

}  // namespace harlune::core
