#include "console/ui/FittedLabel.h"

#include <QFontMetrics>
#include <QResizeEvent>
#include <algorithm>

namespace harlune::ui {

QStringList FittedLines(const QString& text, const QFontMetrics& metrics, int width) {
  QStringList lines;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    // Each line runs from its first word to the last that still fits, its blanks as typed; a
    // line of one word wider than the room is that word cut with the mark.
    qsizetype at = 0;
    bool any = false;
    while (true) {
      while (at < paragraph.size() && paragraph.at(at) == QLatin1Char(' ')) ++at;
      if (at >= paragraph.size()) break;
      qsizetype end = paragraph.indexOf(QLatin1Char(' '), at);
      if (end < 0) end = paragraph.size();
      for (qsizetype next = end; next < paragraph.size();) {
        qsizetype wordStart = next;
        while (wordStart < paragraph.size() && paragraph.at(wordStart) == QLatin1Char(' ')) ++wordStart;
        if (wordStart >= paragraph.size()) break;
        qsizetype wordEnd = paragraph.indexOf(QLatin1Char(' '), wordStart);
        if (wordEnd < 0) wordEnd = paragraph.size();
        if (metrics.horizontalAdvance(paragraph.mid(at, wordEnd - at)) > width) break;
        end = next = wordEnd;
      }
      const QString line = paragraph.mid(at, end - at);
      lines << (metrics.horizontalAdvance(line) > width ? metrics.elidedText(line, Qt::ElideRight, width) : line);
      any = true;
      at = end;
    }
    if (!any) lines << QString();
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
