/*
 * Lays chart texts out: WrapAtWords fills lines greedily, word by word, with the caller's width
 * measure, and LabelsClearOfEachOther picks, newest first, the point labels whose boxes miss those
 * already picked.
 */
#include "console/core/ChartText.h"

#include <algorithm>

namespace harlune::core {

std::vector<std::string> WrapAtWords(std::string_view text, double maxWidth, const TTextWidth& widthOf) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    // Only the space character separates words, so a tab stays inside a word; text of spaces only
    // yields no lines.
    const std::size_t start = text.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(text.find(' ', start), text.size());
    const std::string_view word = text.substr(start, end - start);
    at = end;
    if (!lines.empty()) {
      std::string joined = lines.back() + " " + std::string(word);
      // The first word, and any word that would push the joined line past maxWidth, opens a new
      // line.
      if (widthOf(joined) <= maxWidth) {
        lines.back() = std::move(joined);
        continue;
      }
    }
    lines.emplace_back(word);
  }
  return lines;
}

namespace {

bool Overlap(const TLabelBox& a, const TLabelBox& b) {
  // Strict comparisons: boxes sharing only an edge do not overlap.
  return a.Left < b.Left + b.Width && b.Left < a.Left + a.Width && a.Top < b.Top + b.Height && b.Top < a.Top + a.Height;
}

}  // namespace

std::vector<bool> LabelsClearOfEachOther(const std::vector<TLabelBox>& boxes) {
  std::vector<bool> shown(boxes.size(), false);
  std::vector<TLabelBox> kept;
  // Walking from the newest label back, the first one checked meets an empty kept list and is
  // always shown.
  for (std::size_t i = boxes.size(); i-- > 0;) {
    if (std::any_of(kept.begin(), kept.end(), [&](const TLabelBox& other) { return Overlap(boxes[i], other); })) continue;
    shown[i] = true;
    kept.push_back(boxes[i]);
  }
  return shown;
}

}  // namespace harlune::core
