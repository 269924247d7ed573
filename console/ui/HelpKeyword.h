#pragma once
// The console's help: a keyword is a page under the help base address (a build setting), opened
// in the default browser. Tests replace the opener to see which address would open.

#include <QUrl>
#include <functional>
#include <string>

namespace harlune::ui {

using THelpOpener = std::function<void(const QUrl&)>;

// The address of a help page given by its path under the base, e.g. "html/hs50.htm".
QUrl HelpPageUrl(const std::string& page);
// Opens "html/hs" + number + ".htm".
void OpenHelpKeyword(int number);
// Opens any page under the base, e.g. "html/help.html".
void OpenHelpPage(const std::string& page);
// Replaces the opener (QDesktopServices::openUrl by default); returns the one it replaced.
THelpOpener SetHelpOpener(THelpOpener opener);

}  // namespace harlune::ui
