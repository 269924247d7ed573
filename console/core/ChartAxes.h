#pragma once
// Axis scales of the result charts: time ticks on round times of day and value axes on round
// numbers that do not run below zero for values that cannot.

#include "console/model/DateTime.h"

namespace harlune::core {

// Ticks at First, First + Step, ... (Count of them), all within the span asked for. Times are
// the console's local date-time values, so a step of an hour falls on the full hour of the clock.
struct TTimeTicks {
  model::TDateTime First = model::kZeroDateTime;
  double StepDays = 1.0;
  int Count = 0;
};

// Round time ticks over from..to for a plot plotWidth pixels across whose labels are labelWidth
// pixels wide: the smallest round step (minutes, hours, days, weeks) that keeps gap pixels
// between neighbouring labels, less
// an outermost tick whose label, centred on it, would reach more than overhang pixels beyond the
// plot's ends. No tick when not even one label fits.
TTimeTicks FittingTimeTicks(model::TDateTime from, model::TDateTime to, double plotWidth, double labelWidth,
                            double gap, double overhang);

// How many steps a value axis of length pixels has room for when each label is labelHeight
// pixels high with gap pixels between two; at least one.
int FittingValueSteps(double length, double labelHeight, double gap);

struct TValueScale {
  double Min = 0.0;
  double Max = 1.0;
  double Step = 0.2;
};

// A range on multiples of 1, 2 or 5 times a power of ten with about maxTicks steps that holds
// lowest to highest; it starts at 0 or above unless lowest itself is below 0.
TValueScale NiceValueScale(double lowest, double highest, int maxTicks = 5);

}  // namespace harlune::core
