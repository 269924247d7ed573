#pragma once
// Drives a modal dialog from inside its own event loop: the steps run once the dialog is open,
// and a dialog still open afterwards is cancelled, so a test never hangs on a dialog that stayed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

namespace harlune::testing {

inline void WhileOpen(QDialog& dialog, std::function<void()> steps) {
  QTimer::singleShot(0, &dialog, [&dialog, steps = std::move(steps)] {
    steps();
    if (dialog.isVisible()) dialog.reject();
  });
}

template <typename T = QWidget>
T* Child(QWidget& parent, const char* name) {
  T* child = parent.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

inline void Click(QWidget& dialog, const char* button) { Child<QPushButton>(dialog, button)->click(); }

// The object name of the dialog's focused child.
inline std::string FocusName(QWidget& dialog) {
  QWidget* focused = dialog.focusWidget();
  return focused ? focused->objectName().toStdString() : std::string();
}

}  // namespace harlune::testing
