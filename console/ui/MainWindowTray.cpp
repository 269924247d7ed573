/*
 * Sends the main window's warning balloon either to a tray icon, created only when the desktop has
 * a system tray, or to the log list. Also supplies the application icon, read from a file or
 * drawn.
 */
#include "console/ui/MainWindowTray.h"

#include <QFileInfo>
#include <QPainter>
#include <QSystemTrayIcon>

#include "console/core/LogList.h"

namespace harlune::ui {

TSystemTrayNotifier::TSystemTrayNotifier(const QIcon& icon, core::TLogList& log) : Log(log) {
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    TrayIcon = std::make_unique<QSystemTrayIcon>(icon);
    TrayIcon->setToolTip(QStringLiteral("Harlune Admin"));
    TrayIcon->show();
  }
}

TSystemTrayNotifier::~TSystemTrayNotifier() = default;

void TSystemTrayNotifier::ShowWarningBalloon(const QString& title, const QString& text) {
  // The balloon needs both a tray icon and message support; without either, the text becomes a log
  // line.
  if (TrayIcon && QSystemTrayIcon::supportsMessages()) {
    TrayIcon->showMessage(title, BalloonDisplayText(text), QSystemTrayIcon::Warning);
    return;
  }
  QString names = text;
  names.replace(QLatin1Char('\r'), QStringLiteral(", "));
  // For example, "A\rB\r" becomes "A, B, " after the replace and "A, B" after the chop.
  if (names.endsWith(QStringLiteral(", "))) names.chop(2);
  Log.AddLogEntry(core::kLogAnswer, (title + QStringLiteral(": ") + names).toStdString());
}

QString BalloonDisplayText(const QString& text) { return QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')); }

QPixmap DrawApplicationIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x2d, 0x6c, 0xb5));
  // The half-pixel inset keeps the antialiased edge inside the pixmap; the corner radius scales
  // with the size.
  painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1.0, size - 1.0), size / 6.0, size / 6.0);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(size * 3 / 4);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("K"));
  return pixmap;
}

QIcon ApplicationIcon() {
  const QString file = QStringLiteral("images/k.ico");
  if (QFileInfo(file).isReadable()) {
    QIcon icon(file);
    // A readable file that yields no icon sizes falls back to the drawn icon.
    if (!icon.availableSizes().isEmpty()) return icon;
  }
  QIcon drawn;
  // The drawn icon carries three sizes, so Qt can choose the closest one for each use.
  for (int size : {16, 32, 48}) drawn.addPixmap(DrawApplicationIcon(size));
  return drawn;
}

}  // namespace harlune::ui
