#pragma once
// A chart never draws more points than its plot has pixel columns can show: per column it keeps
// the first, the last, the lowest and the highest point, so every spike and every failure (a
// failure is always the lowest or the highest value of its kind) stays in the picture.

#include <cstddef>
#include <span>
#include <vector>

#include "console/model/DateTime.h"

namespace harlune::core {

struct TThinningPoint {
  model::TDateTime X = model::kZeroDateTime;  // oldest first
  double Y = 0.0;
};

// The indexes of the points to draw, in time order, at most four per column; every index when
// columns is 0 or below, or when there are not more points than four per column.
std::vector<std::size_t> ThinToColumns(std::span<const TThinningPoint> points, int columns);

}  // namespace harlune::core
