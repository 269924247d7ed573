#include "console/ui/HelpKeyword.h"

#include <QDesktopServices>
#include <utility>

#include "console/ui/BuildAddresses.h"

namespace harlune::ui {

namespace {

THelpOpener& CurrentOpener() {
  static THelpOpener opener = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  return opener;
}

}  // namespace

QUrl HelpPageUrl(const std::string& page) {
  QString base = QString::fromUtf8(HelpBaseUrl);
  if (!base.endsWith('/')) base += '/';
  return QUrl(base + QString::fromStdString(page));
}

void OpenHelpKeyword(int number) { OpenHelpPage("html/hs" + std::to_string(number) + ".htm"); }

void OpenHelpPage(const std::string& page) { CurrentOpener()(HelpPageUrl(page)); }

THelpOpener SetHelpOpener(THelpOpener opener) { return std::exchange(CurrentOpener(), std::move(opener)); }

}  // namespace harlune::ui
