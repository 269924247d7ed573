#pragma once
// A splitter of the main window whose position comes from the settings file. The stored position is
// the size of one pane (the measured pane); it is applied once the splitter is laid out (shown with
// a size of its own), where the panes' minimums can be weighed, and from then on the measured pane
// keeps its size when the window is resized. A splitter never laid out saves what was stored.

#include <QObject>
#include <QSplitter>

#include <cstdint>
#include <optional>

#include "console/core/WindowLayout.h"

namespace harlune::ui {

class TStoredSplitter : public QObject {
 public:
  TStoredSplitter(QSplitter& splitter, core::TMeasuredPane measured);

  // The stored position and the one to fall back to; applied when the splitter is next laid out.
  void Restore(int32_t stored, int32_t defaultPosition);
  // The position to store: the measured pane's size once the restored position was applied, else
  // the position the file holds now.
  int32_t Saved(int32_t inFile) const;
  // The panes' sizes once the restored position was applied; nothing before.
  std::optional<core::TSplitterPanes> LaidOutPanes() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplyWhenLaidOut();

  QSplitter& Splitter;
  core::TMeasuredPane Measured;
  int32_t Stored = 0;
  int32_t Default = 0;
  bool Pending = false;
  bool Applied = false;
};

}  // namespace harlune::ui
