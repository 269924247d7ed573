// HarluneAdmin: the administration console.

#include <QApplication>

#include <filesystem>

#include "console/ui/MainWindow.h"

int main(int argc, char** argv) {
  QApplication::setApplicationName(QStringLiteral("HarluneAdmin"));
  QApplication app(argc, argv);
  harlune::core::TAdminCoreOptions options;
  options.ProgramFileName = std::filesystem::path(argc > 0 ? argv[0] : "HarluneAdmin").filename().string();
  harlune::ui::TfrmMain window(std::move(options));
  window.show();
  return QApplication::exec();
}
