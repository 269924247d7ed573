#pragma once
// The console's application object. An error that an event handler lets escape reaches the
// console's error presenter instead of ending the program, and the console keeps running.

#include <QApplication>

#include <exception>
#include <functional>

namespace harlune::ui {

class TAdminApplication : public QApplication {
 public:
  using TErrorHandler = std::function<void(const std::exception&)>;

  TAdminApplication(int& argc, char** argv);

  // Without a handler an escaped error is written as a warning.
  void SetErrorHandler(TErrorHandler handler);

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  TErrorHandler ErrorHandler;
};

}  // namespace harlune::ui
