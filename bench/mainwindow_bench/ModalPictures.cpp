/*
 * Saves pictures of a widget, or of the whole primary screen, as NAME.png in the folder.
 * WhileShown polls for the modal dialog that open brings up, runs shoot while the dialog is up,
 * and cancels it.
 */
#include "bench/mainwindow_bench/ModalPictures.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <exception>

namespace harlune::bench {

TPictureFolder::TPictureFolder(const QString& folder) : Folder(folder) {
  if (!QDir().mkpath(folder)) throw std::runtime_error("cannot make the folder " + folder.toStdString());
}

void TPictureFolder::Save(QWidget& widget, const QString& name) const {
  // Waits for exposure, then 30 ms more so pending layout and paint events run before grab renders
  // the widget.
  if (!QTest::qWaitForWindowExposed(&widget)) {
    throw std::runtime_error(name.toStdString() + ": the window was not shown");
  }
  QTest::qWait(30);
  if (!widget.grab().save(QDir(Folder).filePath(name + QStringLiteral(".png")))) {
    throw std::runtime_error("cannot write " + name.toStdString());
  }
}

void TPictureFolder::SaveScreen(const QString& name) const {
  QTest::qWait(100);
  QScreen* screen = QGuiApplication::primaryScreen();
  // grabWindow(0) captures the whole screen; a missing primary screen is reported as a failed
  // write.
  if (screen == nullptr || !screen->grabWindow(0).save(QDir(Folder).filePath(name + QStringLiteral(".png")))) {
    throw std::runtime_error("cannot write " + name.toStdString());
  }
}

void WhileShown(const std::function<void()>& open, const std::function<void(QDialog&)>& shoot) {
  bool shot = false;
  std::exception_ptr failure;
  QTimer poll;
  poll.setInterval(10);
  // The timer fires inside the modal loop that open starts. An exception from shoot is held and
  // rethrown after open returns, and the dialog is rejected even when shoot failed, so Execute can
  // return.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) return;
    poll.stop();
    try {
      shoot(*dialog);
      shot = true;
    } catch (...) {
      failure = std::current_exception();
    }
    dialog->reject();
  });
  poll.start();
  open();
  poll.stop();
  if (failure) std::rethrow_exception(failure);
  if (!shot) throw std::runtime_error("the dialog did not come up");
}

}  // namespace harlune::bench
