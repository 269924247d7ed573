/*
 * Thins a time series for drawing: the points fall into equal slices of their time span, and each
 * slice gives its first, last, lowest and highest index, in time order and without repeats.
 */
#include "console/core/ChartThinning.h"

#include <algorithm>
#include <numeric>

namespace harlune::core {

namespace {

constexpr int kKeptPerColumn = 4;

struct TColumnPick {
  std::size_t First = 0;
  std::size_t Last = 0;
  std::size_t Lowest = 0;
  std::size_t Highest = 0;
};

}  // namespace

std::vector<std::size_t> ThinToColumns(std::span<const TThinningPoint> points, int columns) {
  std::vector<std::size_t> kept;
  // Up to four points per column fit as they are, so every index is returned.
  if (columns <= 0 || points.size() <= static_cast<std::size_t>(columns) * kKeptPerColumn) {
    kept.resize(points.size());
    std::iota(kept.begin(), kept.end(), std::size_t{0});
    return kept;
  }
  const double first = points.front().X;
  const double span = points.back().X - first;
  kept.reserve(static_cast<std::size_t>(columns) * kKeptPerColumn);
  const auto columnOf = [&](std::size_t i) {
    if (span <= 0.0) return 0;
    // With 10 columns and a span of 100, a point 35 after the first lands in column 3. The newest
    // point computes 10 and is clamped to 9.
    const int column = static_cast<int>((points[i].X - first) / span * columns);
    return std::clamp(column, 0, columns - 1);
  };
  const auto flush = [&](const TColumnPick& pick) {
    std::size_t picked[] = {pick.First, pick.Lowest, pick.Highest, pick.Last};
    // Sorting keeps kept in time order. A column holding one point yields that index once.
    std::sort(std::begin(picked), std::end(picked));
    for (std::size_t index : picked)
      if (kept.empty() || kept.back() != index) kept.push_back(index);
  };
  TColumnPick pick;
  int column = columnOf(0);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const int at = columnOf(i);
    if (at != column) {
      flush(pick);
      column = at;
      pick = {i, i, i, i};
      continue;
    }
    // Point 0 already fills all four picks of the zero-initialised pick.
    if (i == 0) continue;
    pick.Last = i;
    if (points[i].Y < points[pick.Lowest].Y) pick.Lowest = i;
    if (points[i].Y > points[pick.Highest].Y) pick.Highest = i;
  }
  flush(pick);
  return kept;
}

}  // namespace harlune::core
