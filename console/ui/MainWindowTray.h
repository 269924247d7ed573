#pragma once
// Where the main window's alarm balloon goes: the desktop's tray when it has one, else a line of
// the log list, so the announcement is never lost.

#include <QIcon>
#include <QString>

#include <memory>

class QSystemTrayIcon;

namespace harlune::core {
class TLogList;
}

namespace harlune::ui {

class ITrayNotifier {
 public:
  virtual ~ITrayNotifier() = default;
  virtual void ShowWarningBalloon(const QString& title, const QString& text) = 0;
};

// A tray icon visible for the whole run; without a system tray the balloon becomes a log line.
class TSystemTrayNotifier : public ITrayNotifier {
 public:
  // The log must outlive the notifier.
  TSystemTrayNotifier(const QIcon& icon, core::TLogList& log);
  ~TSystemTrayNotifier() override;

  void ShowWarningBalloon(const QString& title, const QString& text) override;

 private:
  std::unique_ptr<QSystemTrayIcon> TrayIcon;
  core::TLogList& Log;
};

// The balloon text as the desktop shows it: each carriage return that ends a job name becomes a
// line break.
QString BalloonDisplayText(const QString& text);

// The application's icon: "images/k.ico" below the current folder when it can be read, else the
// one the console draws itself.
QIcon ApplicationIcon();
QPixmap DrawApplicationIcon(int size);

}  // namespace harlune::ui
