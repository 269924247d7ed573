#include "console/ui/FittedLabel.h"

#include <QFontMetrics>
#include <QResizeEvent>
#include <algorithm>
#include <string>

#include "console/core/ChartText.h"

namespace harlune::ui {

QStringList FittedLines(const QString& text, const QFontMetrics& metrics, int width) {
  QStringList lines;
  const auto widthOf = [&metrics](std::string_view part) {
    return metrics.horizontalAdvance(QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size())));
  };
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    const std::vector<std::string> wrapped = core::WrapAtWords(paragraph.toStdString(), width, widthOf);
    if (wrapped.empty()) lines << QString();
    for (const std::string& line : wrapped) {
      // Only a single word is ever wider than the room.
      lines << metrics.elidedText(QString::fromStdString(line), Qt::ElideRight, width);
    }
  }
  return lines;
}

TFittedLabel::TFittedLabel(QWidget* parent) : QLabel(parent) {
  // Its width comes from its pane, never from its text.
  setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
}

void TFittedLabel::SetWholeText(const QString& text) { SetWholeText(text, QString(), 0); }

void TFittedLabel::SetWholeText(const QString& text, const QString& leadHtml, int leadWidth) {
  Whole = text;
  LeadHtml = leadHtml;
  LeadWidth = leadWidth;
  setTextFormat(leadHtml.isEmpty() ? Qt::PlainText : Qt::RichText);
  setToolTip(text);
  Relayout();
}

void TFittedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  if (event->size().width() != event->oldSize().width()) Relayout();
}

void TFittedLabel::Relayout() {
  if (Whole.isEmpty()) {
    QLabel::clear();
    return;
  }
  // Until its pane has laid it out the label has no width of its own; the text's own lines stand in.
  const bool laidOut = testAttribute(Qt::WA_Resized) || isVisible();
  const int width = laidOut ? std::max(contentsRect().width() - 2 * margin() - LeadWidth, 1) : QWIDGETSIZE_MAX;
  const QStringList lines = FittedLines(Whole, fontMetrics(), width);
  if (LeadHtml.isEmpty()) {
    setText(lines.join(QLatin1Char('\n')));
    return;
  }
  QStringList escaped;
  for (const QString& line : lines) escaped << line.toHtmlEscaped();
  setText(LeadHtml + escaped.join(QStringLiteral("<br>")));
}

}  // namespace harlune::ui
