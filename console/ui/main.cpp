// HarluneAdmin: the administration console.

#include <QApplication>

#include <filesystem>

#include "console/ui/AdminApplication.h"
#include "console/ui/MainWindow.h"

int main(int argc, char** argv) {
  QApplication::setApplicationName(QStringLiteral("HarluneAdmin"));
  harlune::ui::TAdminApplication app(argc, argv);
  harlune::core::TAdminCoreOptions options;
  // Only the file name is kept, without its folder; with argc 0 the fixed name stands in.
  options.ProgramFileName = std::filesystem::path(argc > 0 ? argv[0] : "HarluneAdmin").filename().string();
  harlune::ui::TfrmMain window(std::move(options));
  // The lambda holds the window by reference, so any error reaching the application's handler is
  // shown by the live window's core.
  app.SetErrorHandler([&window](const std::exception& error) { window.Core().ShowException(error); });
  window.show();
  const int exitCode = QApplication::exec();
  app.SetErrorHandler({});  // the window goes before the application object
  return exitCode;
}
