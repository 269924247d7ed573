#pragma once
// A benchmark's figures measured against their floor: rounds of one floor batch and one project
// batch, the order turning every round so that drift in the machine's load reaches both alike,
// printed as medians with the range over the rounds and the project / floor ratio.

#include <functional>
#include <string>
#include <vector>

namespace harlune::bench {

// The median and range of one figure over the rounds.
struct TSpread {
  double Median = 0;
  double Min = 0;
  double Max = 0;
};
TSpread SpreadOf(std::vector<double> values);

// One figure a batch yields, e.g. {"rows per second", "/s"} or {"p50 latency", "ms"}.
struct TFigure {
  std::string Label;
  std::string Unit;
};

// A batch runs its work once and returns one value per figure, in the table's order.
using TBatch = std::function<std::vector<double>()>;

class TRoundTable {
 public:
  TRoundTable(std::string title, std::vector<TFigure> figures);

  // Runs `rounds` rounds; the floor goes first in even rounds, the project in odd ones. An
  // untimed warm-up batch of each comes first when `warmUp` is set.
  void Run(int rounds, const TBatch& floor, const TBatch& project, bool warmUp = true);

  // The title line, then per figure: project median [min..max], floor median [min..max], and the
  // median [min..max] of the rounds' project / floor ratios (each round's pair ran back to back,
  // so the ratio holds better than either figure while the machine's load moves).
  void Print() const;

  TSpread Project(std::size_t figure) const;
  TSpread Floor(std::size_t figure) const;

 private:
  std::string Title;
  std::vector<TFigure> Figures;
  std::vector<std::vector<double>> FloorValues;    // [figure][round]
  std::vector<std::vector<double>> ProjectValues;  // [figure][round]
};

}  // namespace harlune::bench
