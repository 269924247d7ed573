/*
 * Collects the values each round gives for every figure, once from a floor batch and once from a
 * project batch, and prints medians, ranges and per-round ratios. Run switches which batch goes
 * first each round. Record appends a batch's values to each figure's column, so FloorValues and
 * ProjectValues stay figure-by-round matrices of the same shape. Print and the spread accessors
 * reduce those columns through SpreadOf.
 */
#include "bench/common/RoundTable.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace harlune::bench {

// Takes its argument by value so that sorting leaves the caller's data alone; an empty set gives
// all zeros.
TSpread SpreadOf(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  // An even count averages the two middle values: {1,3,8,10} gives (3+8)/2 = 5.5.
  const double median = values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
  return {median, values.front(), values.back()};
}

TRoundTable::TRoundTable(std::string title, std::vector<TFigure> figures)
    : Title(std::move(title)),
      Figures(std::move(figures)),
      FloorValues(Figures.size()),
      ProjectValues(Figures.size()) {}

namespace {

void Record(const std::vector<double>& batch, std::vector<std::vector<double>>& into) {
  // Throws before appending anything, so a bad batch leaves every column at the same length.
  if (batch.size() != into.size()) throw std::logic_error("a batch returned the wrong number of figures");
  for (std::size_t i = 0; i < batch.size(); ++i) into[i].push_back(batch[i]);
}

// Four significant digits or whole numbers, whichever is longer.
std::string Number(double value) {
  const double size = value < 0 ? -value : value;
  // 1234.5 prints as 1235, 56.789 as 56.79 and 5.6789 as 5.679.
  const int decimals = size >= 1000 ? 0 : size >= 100 ? 1 : size >= 10 ? 2 : 3;
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string Range(const TSpread& spread) { return "[" + Number(spread.Min) + ".." + Number(spread.Max) + "]"; }

}  // namespace

void TRoundTable::Run(int rounds, const TBatch& floor, const TBatch& project, bool warmUp) {
  if (warmUp) {
    floor();
    // The warm-up results are thrown away.
    project();
  }
  for (int round = 0; round < rounds; ++round) {
    // Round 0 runs floor then project, round 1 project then floor, and so on.
    if (round % 2 == 0) {
      Record(floor(), FloorValues);
      Record(project(), ProjectValues);
    } else {
      Record(project(), ProjectValues);
      Record(floor(), FloorValues);
    }
  }
}

// at throws std::out_of_range when the figure index is past the table's figures.
TSpread TRoundTable::Project(std::size_t figure) const { return SpreadOf(ProjectValues.at(figure)); }
TSpread TRoundTable::Floor(std::size_t figure) const { return SpreadOf(FloorValues.at(figure)); }

void TRoundTable::Print() const {
  // The round count is read from the first figure's column, since Record grows all columns
  // together.
  const std::size_t rounds = Figures.empty() ? 0 : ProjectValues[0].size();
  std::printf("%s\n  medians of %zu rounds, [min..max] over the rounds; ratio: project / floor of the same round\n",
              Title.c_str(), rounds);
  std::printf("  %-34s %11s %-21s %11s %-21s %7s %s\n", "", "project", "", "floor", "", "ratio", "[rounds]");
  for (std::size_t i = 0; i < Figures.size(); ++i) {
    std::vector<double> ratios;
    for (std::size_t r = 0; r < rounds; ++r) {
      // Rounds with a zero floor are left out, so the ratio can cover fewer rounds than the
      // medians.
      if (FloorValues[i][r] != 0) ratios.push_back(ProjectValues[i][r] / FloorValues[i][r]);
    }
    const TSpread project = Project(i);
    const TSpread floor = Floor(i);
    const TSpread ratio = SpreadOf(ratios);
    const std::string label = Figures[i].Label + " (" + Figures[i].Unit + ")";
    std::printf("  %-34s %11s %-21s %11s %-21s %6.2fx [%.2f..%.2f]\n", label.c_str(), Number(project.Median).c_str(),
                Range(project).c_str(), Number(floor.Median).c_str(), Range(floor).c_str(), ratio.Median, ratio.Min,
                ratio.Max);
  }
}

}  // namespace harlune::bench
