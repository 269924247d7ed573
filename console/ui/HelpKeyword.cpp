/*
 * Turns help page paths into addresses under the build's help base and hands them to a replaceable
 * opener. Any address that no program took is reported through the given error box.
 */
#include "console/ui/HelpKeyword.h"

#include <QDesktopServices>
#include <utility>

#include "console/core/AdminTexts.h"
#include "console/ui/BuildAddresses.h"

namespace harlune::ui {

namespace {

TUrlOpener& CurrentOpener() {
  // A function-local static, so the opener that SetUrlOpener installs holds for every later call
  // in the process.
  static TUrlOpener opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  return opener;
}

}  // namespace

QUrl HelpPageUrl(const std::string& page) {
  QString base = QString::fromUtf8(HelpBaseUrl);
  // The slash is added only when missing, so a page lands below the base either way.
  if (!base.endsWith('/')) base += '/';
  return QUrl(base + QString::fromStdString(page));
}

void OpenAddress(const QUrl& url, const TErrorBox& showError) {
  if (CurrentOpener()(url)) return;
  showError(std::string(core::text::kOpenAddressCaption),
            core::text::UnableToOpenAddress(url.toString().toStdString()));
}

void OpenHelpKeyword(int number, const TErrorBox& showError) {
  OpenHelpPage("html/hs" + std::to_string(number) + ".htm", showError);
}

void OpenHelpPage(const std::string& page, const TErrorBox& showError) { OpenAddress(HelpPageUrl(page), showError); }

TUrlOpener SetUrlOpener(TUrlOpener opener) { return std::exchange(CurrentOpener(), std::move(opener)); }

}  // namespace harlune::ui
