/*
 * Shows the OK percentage as bold label text coloured by core::OkGaugeColour, with the locale's
 * decimal separator.
 */
#include "console/ui/OkGaugeWidget.h"

#include <QLocale>
#include <QPalette>

#include "console/core/OkGauge.h"

namespace harlune::ui {

TOkGaugeLabel::TOkGaugeLabel(QWidget* parent) : QLabel(parent) {
  QFont bold = font();
  bold.setBold(true);
  setFont(bold);
  SetPercentage(100.0);
  // The colour for 100 stays, but the text is replaced by a fixed one.
  setText(QStringLiteral("100% OK"));  // until the first count
}

void TOkGaugeLabel::SetPercentage(double percentage) {
  const QString separator = QLocale().decimalPoint();
  // A separator longer than one character falls back to '.'. toLatin1 gives 0 for a non-Latin
  // character, which is also mapped to '.' below.
  const char decimalPoint = separator.size() == 1 ? separator.at(0).toLatin1() : '.';
  const core::TRgb colour = core::OkGaugeColour(percentage);
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, QColor(colour.Red, colour.Green, colour.Blue));
  setPalette(palette);
  setText(QString::fromStdString(core::OkGaugeText(percentage, decimalPoint == 0 ? '.' : decimalPoint)));
}

QColor TOkGaugeLabel::TextColour() const { return palette().color(QPalette::WindowText); }

}  // namespace harlune::ui
