/*
 * Lays out the chart axes: time ticks on round steps whose labels fit the plot width, the number
 * of value steps that fit an axis length, and value ranges on 1, 2 or 5 times a power of ten. Time
 * values are in days, so steps are fractions of a day. Comparisons with a tick or a multiple carry
 * a small tolerance so that floating error neither drops nor adds a tick.
 */
#include "console/core/ChartAxes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace harlune::core {

namespace {

// One minute and one hour as fractions of a day.
constexpr double kMinute = 1.0 / 1440.0;
constexpr double kHour = 1.0 / 24.0;

// Tried in ascending order; the first step wide enough for a label wins.
constexpr std::array<double, 16> kTimeSteps{
    kMinute,     2 * kMinute, 5 * kMinute, 10 * kMinute, 15 * kMinute, 30 * kMinute, kHour, 2 * kHour,
    3 * kHour,   6 * kHour,   12 * kHour,  1.0,          2.0,          7.0,          14.0,  28.0,
};

// Rounding of whole multiples: a value a hair below a tick (from the double arithmetic of
// date-time values) counts as on it.
constexpr double kTolerance = 1e-9;

// The ticks of one step within from..to.
TTimeTicks TicksOfStep(model::TDateTime from, model::TDateTime to, double step) {
  TTimeTicks ticks;
  ticks.StepDays = step;
  // First multiple of step at or after from: from 0.5 with an hour step gives 12/24, i.e. noon.
  ticks.First = std::ceil(from / step - kTolerance) * step;
  // From 0.5 to 0.6 with an hour step, (0.6 - 0.5) * 24 = 2.4 floors to 2, giving 3 ticks at
  // 12:00, 13:00 and 14:00.
  ticks.Count = ticks.First > to ? 0 : static_cast<int>(std::floor((to - ticks.First) / step + kTolerance)) + 1;
  return ticks;
}

}  // namespace

TTimeTicks FittingTimeTicks(model::TDateTime from, model::TDateTime to, double plotWidth, double labelWidth,
                            double gap, double overhang) {
  // Reversed bounds are accepted and swapped.
  if (to < from) std::swap(from, to);
  TTimeTicks ticks;
  ticks.Count = 0;
  // Not even one label fits when it is wider than the plot plus both overhangs.
  if (plotWidth <= 0.0 || labelWidth <= 0.0 || labelWidth > plotWidth + 2 * overhang) return ticks;
  const double span = to - from;
  // A zero span gives zero pixels per day, so the skip test below fails at once and the one-minute
  // step is taken.
  const double pixelsPerDay = span > 0.0 ? plotWidth / span : 0.0;
  // Past the longest round step, whole multiples of it.
  for (int i = 0;; ++i) {
    const auto last = static_cast<int>(kTimeSteps.size()) - 1;
    // Past the table, multiples of 28 days: i = 16 gives 56 days, i = 17 gives 84.
    const double step = i <= last ? kTimeSteps[static_cast<std::size_t>(i)] : kTimeSteps.back() * (i - last + 1);
    // Skips a step too narrow for a label plus gap, unless the step already exceeds the whole
    // span, which ends the loop.
    if (step * pixelsPerDay + kTolerance < labelWidth + gap && step <= span) continue;
    ticks = TicksOfStep(from, to, step);
    break;
  }
  const double half = labelWidth / 2;
  const auto pixelOf = [&](model::TDateTime at) { return (at - from) * pixelsPerDay; };
  // Drops leading ticks whose centred label would reach further left than the overhang allows.
  while (ticks.Count > 0 && pixelOf(ticks.First) - half < -overhang - kTolerance) {
    ticks.First += ticks.StepDays;
    --ticks.Count;
  }
  // Drops trailing ticks whose label would run past the right end by more than the overhang.
  while (ticks.Count > 0 && pixelOf(ticks.First + (ticks.Count - 1) * ticks.StepDays) + half >
                                plotWidth + overhang + kTolerance)
    --ticks.Count;
  return ticks;
}

int FittingValueSteps(double length, double labelHeight, double gap) {
  const double room = labelHeight + gap;
  // Without positive room per label there is nothing to divide by, so one step.
  if (room <= 0.0) return 1;
  // Length 200 with labels 12 high and gap 8 gives 10 steps.
  return std::max(1, static_cast<int>(std::floor(length / room + kTolerance)));
}

TValueScale NiceValueScale(double lowest, double highest, int maxTicks) {
  if (highest < lowest) std::swap(lowest, highest);
  maxTicks = std::max(maxTicks, 1);
  // Decided before any widening, so a non-negative range never starts below zero.
  const bool neverBelowZero = lowest >= 0.0;
  double span = highest - lowest;
  // A single value 40 becomes 20 to 60; a value 0.3 becomes -0.2 to 0.8, with the low end then
  // raised to 0.
  if (span <= 0.0) {  // one value: a span around it
    span = std::max(std::abs(highest), 1.0);
    lowest -= span / 2;
    if (neverBelowZero) lowest = std::max(lowest, 0.0);
    highest += span / 2;
    span = highest - lowest;
  }
  const double raw = span / maxTicks;
  // For 0 to 37 in 5 ticks, raw is 7.4 and power is 1; factors 1, 2 and 5 fall short, so the step
  // is 10 and the scale runs 0 to 40.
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
  // Keeps at least one step when rounding made both ends meet.
  if (scale.Max <= scale.Min) scale.Max = scale.Min + step;
  return scale;
}

}  // namespace harlune::core
