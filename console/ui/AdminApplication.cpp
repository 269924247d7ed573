/*
 * Catches any std::exception that escapes an event handler during Qt's dispatch in notify. The
 * error goes to the handler set by SetErrorHandler, or is written with qWarning when none is set.
 */
#include "console/ui/AdminApplication.h"

#include <QtGlobal>

#include <utility>

namespace harlune::ui {

TAdminApplication::TAdminApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void TAdminApplication::SetErrorHandler(TErrorHandler handler) { ErrorHandler = std::move(handler); }

bool TAdminApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    if (ErrorHandler) {
      ErrorHandler(error);
    } else {
      qWarning("An error occurred within Harlune Admin: %s", error.what());
    }
    // Returning false reports the event as not handled and stops the exception here, so the event
    // loop keeps running.
    return false;
  }
}

}  // namespace harlune::ui
