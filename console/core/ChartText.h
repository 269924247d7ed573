#pragma once
// Chart texts that must be read whole: broken into lines between words where the room is short,
// never cut inside a word or a number. Widths are measured by the caller, so this holds for any font.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace harlune::core {

using TTextWidth = std::function<double(std::string_view)>;

// The text in lines of at most maxWidth, broken between words only; a word wider than maxWidth
// stands on a line of its own, whole. Runs of spaces count as one break.
std::vector<std::string> WrapAtWords(std::string_view text, double maxWidth, const TTextWidth& widthOf);

// Where a point label stands on the chart, in pixels.
struct TLabelBox {
  double Left = 0.0;
  double Top = 0.0;
  double Width = 0.0;
  double Height = 0.0;
};

// Which of the labels, given oldest point first, can be drawn without covering one another: the
// newest always, then each older one whose box overlaps none already kept (boxes that only touch
// do not overlap).
std::vector<bool> LabelsClearOfEachOther(const std::vector<TLabelBox>& boxes);

}  // namespace harlune::core
