#pragma once
// The console's help and web addresses: a keyword is a page under the help base address (a build
// setting), opened in the default browser. An address that no program takes (no browser, say) is
// named in an error box, so the user can open it by hand. Tests replace the URL opener.

#include <QUrl>
#include <functional>
#include <string>

#include "console/ui/MessageBoxes.h"

namespace harlune::ui {

// Opens an address and tells the user when it could not be opened (the main window's links).
using THelpOpener = std::function<void(const QUrl&)>;
// Hands an address to the default browser or mail program; false when none took it.
using TUrlOpener = std::function<bool(const QUrl&)>;
// Shows an error box with its caption and text over the window that asked.
using TErrorBox = std::function<void(const std::string& caption, const std::string& text)>;

// The error box of a dialog's message boxes.
inline TErrorBox ErrorBoxOf(IMessageBoxes& boxes) {
  return [&boxes](const std::string& caption, const std::string& text) { boxes.Error(caption, text); };
}

// The address of a help page given by its path under the base, e.g. "html/hs50.htm".
QUrl HelpPageUrl(const std::string& page);
// Opens the address; when no program takes it, the error box names the address.
void OpenAddress(const QUrl& url, const TErrorBox& showError);
// Opens "html/hs" + number + ".htm" the same way.
void OpenHelpKeyword(int number, const TErrorBox& showError);
// Opens any page under the base, e.g. "html/help.html", the same way.
void OpenHelpPage(const std::string& page, const TErrorBox& showError);
// Replaces the URL opener (QDesktopServices::openUrl by default); returns the one it replaced.
TUrlOpener SetUrlOpener(TUrlOpener opener);

}  // namespace harlune::ui
