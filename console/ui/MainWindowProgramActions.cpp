// The main window's program actions: help, the about box, the follow-us pages and the console PCs.
#include "console/core/AdminTexts.h"
#include "console/ui/AboutDialog.h"
#include "console/ui/BuildAddresses.h"
#include "console/ui/HelpKeyword.h"
#include "console/ui/MainWindow.h"

namespace harlune::ui {

namespace {

using A = core::TMainAction;

constexpr const char* kHelpPage = "html/help.html";
constexpr const char* kProductName = "Harlune Admin";
constexpr const char* kAdminPCsAddThemselves =
    "You don't need to manually Add AdminPCs, as they will be added automatically";

}  // namespace

void TfrmMain::SetProgramDialogs() {
  // Without a browser nothing would show: the user is told which address could not be opened.
  ActionDialogs.OpenUrl = [this](const QUrl& url) {
    OpenAddress(url,
                [this](const std::string& caption, const std::string& text) { Prompts->ShowError(caption, text); });
  };
  ActionDialogs.About = [this] {
    TfrmGSAbout dialog(this, ActionDialogs.OpenUrl);
    dialog.Execute(kProductName, std::string(core::text::kConsoleVersion), ContactEmail, CopyrightLine);
  };
}

void TfrmMain::ConnectProgramActionHandlers() {
  TMainActions& actions = *MainActions;
  actions.SetHandler(A::Help, [this] { actHelpExecute(); });
  actions.SetHandler(A::About, [this] { actAboutExecute(); });
  actions.SetHandler(A::FollowOnFacebook, [this] { OpenWebAddress(FacebookUrl); });
  actions.SetHandler(A::FollowOnTwitter, [this] { OpenWebAddress(TwitterUrl); });
  // Nothing lists the console PCs, so no control offers these.
  actions.SetHandler(A::AddAdminPC, [this] { actAddAdminPCExecute(); });
  actions.SetHandler(A::EditAdminPC, [this] { actEditAdminPCExecute(); });
  actions.SetHandler(A::DeleteAdminPC, [] {});  // console PCs are never deleted
}

void TfrmMain::actHelpExecute() {
  RunAction(TTimerPause::None, [this] { ActionDialogs.OpenUrl(HelpPageUrl(kHelpPage)); });
}

void TfrmMain::actAboutExecute() {
  RunAction(TTimerPause::None, [this] { ActionDialogs.About(); });
}

void TfrmMain::OpenWebAddress(const char* address) {
  RunAction(TTimerPause::None, [this, address] { ActionDialogs.OpenUrl(QUrl(QString::fromUtf8(address))); });
}

void TfrmMain::actAddAdminPCExecute() {
  RunAction(TTimerPause::None, [this] { ActionDialogs.Inform(kProductName, kAdminPCsAddThemselves); });
}

void TfrmMain::actEditAdminPCExecute() {
  RunAction(TTimerPause::None, [this] {
    model::THLAdminPC pc = AdminCore->ReadAdminPC(AdminCore->SelectedAdminPCId);
    if (!ActionDialogs.AdminPCDialog(pc)) return;
    AdminCore->UpdateAdminPC(pc);
  });
}

}  // namespace harlune::ui
