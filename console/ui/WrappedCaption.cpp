#include "console/ui/WrappedCaption.h"

#include <QFontMetrics>
#include <QResizeEvent>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>

namespace harlune::ui {

TWrappedCaption::TWrappedCaption(int maxLines, QWidget* parent) : QLabel(parent), MaxLines(std::max(maxLines, 1)) {
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setTextFormat(Qt::PlainText);
}

void TWrappedCaption::SetCaption(const QString& caption) {
  Whole = caption;
  setToolTip(caption);
  Relayout();
}

void TWrappedCaption::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  if (event->size().width() != event->oldSize().width()) Relayout();
}

void TWrappedCaption::Relayout() {
  // Until its pane has laid it out the caption has no width of its own; one line stands in.
  const int width =
      testAttribute(Qt::WA_Resized) || isVisible() ? std::max(contentsRect().width(), 1) : QWIDGETSIZE_MAX;
  QTextLayout layout(Whole, font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QStringList lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    if (lines.size() + 1 == MaxLines) {
      // The last line shown holds the rest, cut with a mark when it does not fit.
      const QString rest = Whole.mid(line.textStart());
      lines << fontMetrics().elidedText(rest, Qt::ElideRight, width);
      break;
    }
    lines << Whole.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  setText(lines.join(QLatin1Char('\n')));
  setFixedHeight(std::max<int>(lines.size(), 1) * fontMetrics().lineSpacing() + 2 * (frameWidth() + margin()));
}

}  // namespace harlune::ui
