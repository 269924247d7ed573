#include "console/ui/StoredSplitter.h"

#include <QEvent>
#include <QTimer>

#include <algorithm>

namespace harlune::ui {

namespace {

// A pane's least size in the splitter's direction, as the splitter itself weighs it: the minimum
// size set on the pane, else its minimum size hint.
int32_t PaneMinimum(const QWidget& pane, Qt::Orientation orientation) {
  const bool across = orientation == Qt::Horizontal;
  const int set = across ? pane.minimumWidth() : pane.minimumHeight();
  if (set > 0) return set;
  const QSize hint = pane.minimumSizeHint();
  return std::max(across ? hint.width() : hint.height(), 0);
}

}  // namespace

TStoredSplitter::TStoredSplitter(QSplitter& splitter, core::TMeasuredPane measured)
    : QObject(&splitter), Splitter(splitter), Measured(measured) {
  splitter.installEventFilter(this);
  // The measured pane keeps its size; the other pane takes what the window gains or loses.
  const bool first = measured == core::TMeasuredPane::First;
  splitter.setStretchFactor(first ? 0 : 1, 0);
  splitter.setStretchFactor(first ? 1 : 0, 1);
}

void TStoredSplitter::Restore(int32_t stored, int32_t defaultPosition) {
  Stored = stored;
  Default = defaultPosition;
  Pending = true;
  // A splitter already laid out gets no resize of its own when the window keeps its size.
  QTimer::singleShot(0, this, [this] { ApplyWhenLaidOut(); });
}

std::optional<core::TSplitterPanes> TStoredSplitter::LaidOutPanes() const {
  const QList<int> sizes = Splitter.sizes();
  if (!Applied || sizes.size() != 2) return std::nullopt;
  return core::TSplitterPanes{sizes[0], sizes[1]};
}

int32_t TStoredSplitter::Saved(int32_t inFile) const {
  return core::SavedSplitterPosition(LaidOutPanes(), Measured, inFile);
}

bool TStoredSplitter::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &Splitter && Pending && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
    // After the splitter has taken its new size.
    QTimer::singleShot(0, this, [this] { ApplyWhenLaidOut(); });
  }
  return QObject::eventFilter(watched, event);
}

void TStoredSplitter::ApplyWhenLaidOut() {
  if (!Pending || !Splitter.isVisible() || Splitter.count() != 2) return;
  const int32_t length = (Splitter.orientation() == Qt::Horizontal ? Splitter.width() : Splitter.height()) -
                         Splitter.handleWidth();
  if (length <= 0) return;
  const core::TSplitterRoom room{length, PaneMinimum(*Splitter.widget(0), Splitter.orientation()),
                                 PaneMinimum(*Splitter.widget(1), Splitter.orientation())};
  const core::TSplitterPanes panes = core::RestoredSplitterPanes(Stored, Default, Measured, room);
  Splitter.setSizes({panes.First, panes.Second});
  Pending = false;
  Applied = true;
}

}  // namespace harlune::ui
