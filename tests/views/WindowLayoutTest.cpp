// The rules by which the window's splitters and list columns come back from the settings file.
#include <gtest/gtest.h>

#include <optional>

#include "console/core/WindowLayout.h"

namespace harlune::core {
namespace {

constexpr TMeasuredPane kFirst = TMeasuredPane::First;
constexpr TMeasuredPane kSecond = TMeasuredPane::Second;

TEST(SplitterLayout, ARestoredPositionIsTheMeasuredPanesSizeUnlessAPaneFallsUnderItsMinimum) {
  const struct {
    const char* Case;
    int32_t Stored;
    int32_t Default;
    TMeasuredPane Measured;
    TSplitterRoom Room;
    TSplitterPanes Panes;
  } cases[] = {
      {"the pie pane as it was left", 236, 200, kSecond, {1100, 150, 150}, {864, 236}},
      {"the same pie pane in a narrower window", 236, 200, kSecond, {500, 150, 150}, {264, 236}},
      {"a first pane measured", 180, 150, kFirst, {900, 100, 200}, {180, 720}},
      {"exactly both minimums", 150, 200, kSecond, {300, 150, 150}, {150, 150}},
      // The line chart's width stored by an older console: the pie would be a dot.
      {"the other pane's width stored", 837, 200, kSecond, {900, 150, 150}, {700, 200}},
      {"a pane left too small", 48, 200, kSecond, {900, 150, 150}, {700, 200}},
      {"a collapsed pane", 0, 200, kSecond, {900, 150, 150}, {700, 200}},
      {"a negative position", -5, 150, kFirst, {600, 100, 100}, {150, 450}},
      {"wider than the splitter", 5000, 150, kFirst, {600, 100, 100}, {150, 450}},
      // The default itself does not fit: it is kept inside both minimums as far as the room goes.
      {"a default that would squeeze the other pane", 20, 500, kFirst, {600, 50, 260}, {340, 260}},
      {"a default under the pane's own minimum", 0, 40, kSecond, {600, 100, 100}, {500, 100}},
      {"no room for both minimums", 0, 200, kSecond, {250, 150, 150}, {150, 100}},
      {"a splitter without length", 200, 200, kSecond, {0, 0, 0}, {0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RestoredSplitterPanes(c.Stored, c.Default, c.Measured, c.Room), c.Panes) << c.Case;
  }
}

TEST(SplitterLayout, APositionIsSavedAsTheMeasureItIsRestoredFromAndOnlyFromALaidOutSplitter) {
  const struct {
    const char* Case;
    std::optional<TSplitterPanes> LaidOut;
    TMeasuredPane Measured;
    int32_t Stored;
    int32_t Saved;
  } cases[] = {
      {"the pie pane's width", TSplitterPanes{864, 236}, kSecond, 200, 236},
      {"the first pane's size", TSplitterPanes{180, 720}, kFirst, 150, 180},
      {"never laid out: what the file held", std::nullopt, kSecond, 236, 236},
      {"never laid out, first pane", std::nullopt, kFirst, 150, 150},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SavedSplitterPosition(c.LaidOut, c.Measured, c.Stored), c.Saved) << c.Case;
  }
  // Restored and saved again, a position comes back as it was left, whatever the window's size.
  for (const int32_t length : {500, 900, 1100}) {
    const TSplitterPanes panes = RestoredSplitterPanes(236, 200, kSecond, {length, 150, 150});
    EXPECT_EQ(SavedSplitterPosition(panes, kSecond, 236), 236) << length;
  }
}

TEST(ColumnLayout, AColumnIsNeverRestoredNarrowerThanItsTextNeeds) {
  const struct {
    const char* Case;
    int32_t Stored;
    int32_t Default;
    int32_t TextNeeds;
    int32_t Width;
  } cases[] = {
      {"a stored width that holds the text", 123, 150, 60, 123},
      {"a stored width of just the text", 60, 150, 60, 60},
      {"a collapsed column", 0, 210, 70, 210},
      {"a cut column", 30, 150, 70, 150},
      {"a time column whose text outgrew its default", 75, 75, 88, 88},
      {"a negative width", -1, 100, 40, 100},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RestoredColumnWidth(c.Stored, c.Default, c.TextNeeds), c.Width) << c.Case;
  }
}

}  // namespace
}  // namespace harlune::core
