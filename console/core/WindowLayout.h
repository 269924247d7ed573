#pragma once
// The rules by which the main window's layout comes back from the settings file: splitter
// positions and list column widths. Pure functions of numbers, so the rules are tested without
// pixels; the window measures its panes and texts and applies what these return.

#include <cstdint>
#include <optional>

namespace harlune::core {

// The pane of a splitter whose size its stored position is: the position is saved as that pane's
// size and restored as that pane's size, so a position survives any change of the window's size.
enum class TMeasuredPane { First, Second };

struct TSplitterPanes {
  int32_t First = 0;
  int32_t Second = 0;
  bool operator==(const TSplitterPanes&) const = default;
};

// A laid-out splitter: the length its two panes share (the handle not counted) and each pane's
// minimum in the splitter's direction.
struct TSplitterRoom {
  int32_t Length = 0;
  int32_t FirstMinimum = 0;
  int32_t SecondMinimum = 0;
};

// The pane sizes for a stored position. The measured pane gets the position and the other pane the
// rest; a position that leaves either pane under its minimum (a negative one included) gives the
// default position instead, which in turn is kept within both minimums as far as the room allows.
TSplitterPanes RestoredSplitterPanes(int32_t stored, int32_t defaultPosition, TMeasuredPane measured,
                                     const TSplitterRoom& room);

// The position to store at closing: the measured pane's size when the splitter was laid out with
// the stored position (its panes are given), else the stored position unchanged, so a pane that
// was never shown keeps what the file held.
int32_t SavedSplitterPosition(const std::optional<TSplitterPanes>& laidOut, TMeasuredPane measured, int32_t stored);

// A list column's width at start-up: the stored width unless it is narrower than what the column's
// text needs (a collapsed or cut column), then the larger of the default and that need.
int32_t RestoredColumnWidth(int32_t stored, int32_t defaultWidth, int32_t textNeeds);

}  // namespace harlune::core
