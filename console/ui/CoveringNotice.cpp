/*
 * Creates a label as a sibling of the covered widget, copies its geometry at once, and raises it
 * above that widget. An event filter on the covered widget copies the geometry again after every
 * move or resize.
 */
#include "console/ui/CoveringNotice.h"

#include <QEvent>

namespace harlune::ui {

TCoveringNotice::TCoveringNotice(const QString& text, QWidget& covered)
    : QLabel(text, covered.parentWidget()), Covered(covered) {
  setObjectName(QStringLiteral("lblCoveringNotice"));
  setAlignment(Qt::AlignCenter);
  setWordWrap(true);
  setMargin(24);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);
  QFont larger = font();
  larger.setPointSizeF(larger.pointSizeF() * 1.25);
  setFont(larger);
  Covered.installEventFilter(this);
  FollowCovered();
  show();
  raise();
}

bool TCoveringNotice::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &Covered && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) FollowCovered();
  // The filter never swallows an event, so the covered widget still handles its own moves and
  // resizes.
  return QLabel::eventFilter(watched, event);
}

void TCoveringNotice::FollowCovered() { setGeometry(Covered.geometry()); }

}  // namespace harlune::ui
