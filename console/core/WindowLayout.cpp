/*
 * Turns stored splitter positions and column widths into what the window applies. A stored size is
 * kept when it still fits, and otherwise a default takes its place within the minimums. Panes and
 * Fits share one mapping from the measured pane's size to the two panes, so checking and building
 * never disagree.
 */
#include "console/core/WindowLayout.h"

#include <algorithm>

namespace harlune::core {

namespace {

// The measured pane gets measuredSize and the other pane the rest of length; with length 500 and
// measuredSize 120 on the second pane this gives {380, 120}.
TSplitterPanes Panes(int32_t measuredSize, int32_t length, TMeasuredPane measured) {
  const int32_t other = length - measuredSize;
  return measured == TMeasuredPane::First ? TSplitterPanes{measuredSize, other} : TSplitterPanes{other, measuredSize};
}

bool Fits(int32_t measuredSize, TMeasuredPane measured, const TSplitterRoom& room) {
  const TSplitterPanes panes = Panes(measuredSize, room.Length, measured);
  return panes.First >= room.FirstMinimum && panes.Second >= room.SecondMinimum;
}

}  // namespace

TSplitterPanes RestoredSplitterPanes(int32_t stored, int32_t defaultPosition, TMeasuredPane measured,
                                     const TSplitterRoom& room) {
  const int32_t length = std::max(room.Length, 0);
  if (Fits(stored, measured, room)) return Panes(stored, length, measured);
  const bool first = measured == TMeasuredPane::First;
  const int32_t ownMinimum = first ? room.FirstMinimum : room.SecondMinimum;
  const int32_t otherMinimum = first ? room.SecondMinimum : room.FirstMinimum;
  // The other pane's minimum first: the default must not push the bigger pane out of reach.
  const int32_t most = std::max(length - otherMinimum, 0);
  // When the room cannot hold both minimums, the other pane's minimum wins. Example: length 500,
  // second minimum 100, first minimum 50, default 30 on the first pane: max(30, 50) is 50 and most
  // is 400, so the panes are {50, 450}.
  const int32_t size = std::clamp(std::max(defaultPosition, ownMinimum), 0, most);
  return Panes(size, length, measured);
}

int32_t SavedSplitterPosition(const std::optional<TSplitterPanes>& laidOut, TMeasuredPane measured, int32_t stored) {
  // With no laid-out panes the stored value passes through unchanged, a negative one included.
  if (!laidOut) return stored;
  return measured == TMeasuredPane::First ? laidOut->First : laidOut->Second;
}

int32_t RestoredColumnWidth(int32_t stored, int32_t defaultWidth, int32_t textNeeds) {
  // Example: stored 40, default 120 and text needs 90 give 120; a stored 150 is kept.
  if (stored >= textNeeds) return stored;
  return std::max(defaultWidth, textNeeds);
}

}  // namespace harlune::core
