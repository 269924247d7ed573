#include "console/core/ChartText.h"

#include <algorithm>

namespace harlune::core {

std::vector<std::string> WrapAtWords(std::string_view text, double maxWidth, const TTextWidth& widthOf) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(text.find(' ', start), text.size());
    const std::string_view word = text.substr(start, end - start);
    at = end;
    if (!lines.empty()) {
      std::string joined = lines.back() + " " + std::string(word);
      if (widthOf(joined) <= maxWidth) {
        lines.back() = std::move(joined);
        continue;
      }
    }
    lines.emplace_back(word);
  }
  return lines;
}

}  // namespace harlune::core
