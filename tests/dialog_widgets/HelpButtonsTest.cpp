// Every dialog's and wizard's Help button opens its own page; without a browser the same box as
// the main window's links names the address, over the dialog that asked.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWhatsThis>
#include <functional>
#include <memory>

#include "console/core/AdminTexts.h"
#include "console/ui/AlarmRuleProperties.h"
#include "console/ui/DatabaseWizard.h"
#include "console/ui/DeploymentWizard.h"
#include "console/ui/HelpKeyword.h"
#include "console/ui/JobProperties.h"
#include "console/ui/LoginDialog.h"
#include "console/ui/RecordDialogs.h"
#include "console/ui/SettingsDialog.h"
#include "console/ui/UserPropertiesDialog.h"
#include "tests/dialog_widgets/DialogDriver.h"

namespace harlune::ui {
namespace {

// The wizard's outside world: nothing is there and nothing is done.
struct TNoEnvironment : core::TDeployWizardEnvironment {
  bool AgentExists(const std::string&) override { return false; }
  void AddAgent(const std::string&) override {}
  bool FileExists(const std::string&) override { return false; }
  bool CanGetRootRights() override { return false; }
  core::TSetupRun RunSetup(const std::string&) override { return {}; }
  core::THostPing HostPing() override { return {}; }
  void SaveDomainUser(const std::string&) override {}
  void OpenProductSite() override {}
  void OpenToolDownloadPage() override {}
};

// Each dialog and wizard with a Help button, as it opens, and the page its Help opens then.
struct THelpCase {
  const char* Page;
  std::function<std::unique_ptr<QDialog>(IMessageBoxes& boxes, QWidget* owner)> Make;
};

std::vector<THelpCase> HelpCases(TNoEnvironment& environment) {
  return {
      {"html/hs80.htm", [](IMessageBoxes& b, QWidget* o) { return std::make_unique<TfrmJobProperties>(b, o); }},
      {"html/hs330.htm", [](IMessageBoxes& b, QWidget* o) { return std::make_unique<TfrmAlarmRule>(b, o); }},
      {"html/hs50.htm", [](IMessageBoxes& b, QWidget* o) { return std::make_unique<TfrmAdminSettings>(b, o); }},
      {"html/hs60.htm", [](IMessageBoxes& b, QWidget* o) { return std::make_unique<TfrmAgentProperties>(b, o); }},
      {"html/hs210.htm", [](IMessageBoxes& b, QWidget* o) { return std::make_unique<TfrmFilterProperties>(b, o); }},
      {"html/hs60.htm", [](IMessageBoxes& b, QWidget* o) { return std::make_unique<TfrmUserProperties>(b, o); }},
      {"html/hs305.htm", [](IMessageBoxes& b, QWidget* o) { return std::make_unique<TfrmHLLogIn>(b, o); }},
      {"html/hs50.htm", [](IMessageBoxes& b, QWidget* o) { return std::make_unique<TfrmDBWizard>(b, o); }},
      {"html/hs60.htm",
       [&environment](IMessageBoxes& b, QWidget* o) {
         return std::make_unique<TfrmAgentDeploymentWizard>(o, b, environment, "/opt/console/", "ME", core::dkNone, "",
                                                            "");
       }},
  };
}

std::string Name(const QDialog& dialog) { return dialog.metaObject()->className(); }

// Puts a stand-in in place of the browser for the test's length.
class TUrlOpenerStandIn {
 public:
  explicit TUrlOpenerStandIn(bool opens)
      : Previous(SetUrlOpener([this, opens](const QUrl& url) {
          Opened.push_back(url);
          return opens;
        })) {}
  ~TUrlOpenerStandIn() { SetUrlOpener(Previous); }
  TUrlOpenerStandIn(const TUrlOpenerStandIn&) = delete;
  TUrlOpenerStandIn& operator=(const TUrlOpenerStandIn&) = delete;

  std::vector<QUrl> Opened;

 private:
  TUrlOpener Previous;
};

TEST(HelpButtons, EachDialogOpensItsPage) {
  TScriptedMessageBoxes boxes;
  TNoEnvironment environment;
  TUrlOpenerStandIn browser(true);
  for (const THelpCase& c : HelpCases(environment)) {
    browser.Opened.clear();
    const std::unique_ptr<QDialog> dialog = c.Make(boxes, nullptr);
    testing::Click(*dialog, "btnHelp");
    ASSERT_EQ(browser.Opened.size(), 1u) << Name(*dialog);
    EXPECT_EQ(browser.Opened[0], HelpPageUrl(c.Page)) << Name(*dialog);
  }
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST(HelpButtons, WithoutABrowserEachDialogNamesTheAddressInTheLinksBox) {
  TScriptedMessageBoxes boxes;
  TNoEnvironment environment;
  TUrlOpenerStandIn noBrowser(false);
  for (const THelpCase& c : HelpCases(environment)) {
    boxes.Clear();
    const std::unique_ptr<QDialog> dialog = c.Make(boxes, nullptr);
    testing::Click(*dialog, "btnHelp");
    ASSERT_EQ(boxes.Shown().size(), 1u) << Name(*dialog);
    EXPECT_EQ(boxes.Shown()[0].Kind, TScriptedMessageBoxes::TKind::Error) << Name(*dialog);
    EXPECT_EQ(boxes.Shown()[0].Caption, core::text::kOpenAddressCaption) << Name(*dialog);
    EXPECT_EQ(boxes.Shown()[0].Text, core::text::UnableToOpenAddress(HelpPageUrl(c.Page).toString().toStdString()))
        << Name(*dialog);
  }
}

// With the program's own boxes, made for the main window as the console makes them: the box
// comes up over the dialog, not behind it over the main window.
TEST(HelpButtons, WithoutABrowserTheBoxComesUpOverTheDialogThatAsked) {
  QWidget mainWindow;
  mainWindow.resize(400, 300);
  mainWindow.show();
  TQtMessageBoxes boxes(&mainWindow);
  TNoEnvironment environment;
  TUrlOpenerStandIn noBrowser(false);
  for (const THelpCase& c : HelpCases(environment)) {
    const std::unique_ptr<QDialog> dialog = c.Make(boxes, &mainWindow);
    QWidget* boxOwner = nullptr;
    QString boxTitle;
    QString boxText;
    testing::WhileOpen(*dialog, [&] {
      QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        boxOwner = box->parentWidget();
        boxTitle = box->windowTitle();
        boxText = box->text();
        box->accept();
      });
      testing::Click(*dialog, "btnHelp");
    });
    dialog->exec();
    EXPECT_EQ(boxOwner, dialog.get()) << Name(*dialog);
    EXPECT_EQ(boxTitle.toStdString(), core::text::kOpenAddressCaption) << Name(*dialog);
    EXPECT_TRUE(boxText.contains(HelpPageUrl(c.Page).toString())) << Name(*dialog);
  }
}

// The wizard's title bar offers a help button (and no close button): it opens the same page as
// the wizard's Help, where Qt would enter "What's This?" mode.
TEST(HelpButtons, TheWizardsTitleBarHelpOpensItsPage) {
  TScriptedMessageBoxes boxes;
  TNoEnvironment environment;
  TUrlOpenerStandIn browser(true);
  TfrmAgentDeploymentWizard wizard(nullptr, boxes, environment, "/opt/console/", "ME", core::dkNone, "", "");
  EXPECT_TRUE(wizard.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
  EXPECT_FALSE(wizard.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  bool inWhatsThisMode = true;
  testing::WhileOpen(wizard, [&] {
    QEvent titleBarHelp(QEvent::EnterWhatsThisMode);
    QCoreApplication::sendEvent(qApp, &titleBarHelp);
    QTest::qWait(10);
    inWhatsThisMode = QWhatsThis::inWhatsThisMode();
  });
  wizard.Execute();
  EXPECT_FALSE(inWhatsThisMode);
  ASSERT_EQ(browser.Opened.size(), 1u);
  EXPECT_EQ(browser.Opened[0], HelpPageUrl("html/hs60.htm"));
  // Not in front, it leaves the event to the application.
  QEvent titleBarHelp(QEvent::EnterWhatsThisMode);
  QCoreApplication::sendEvent(qApp, &titleBarHelp);
  QTest::qWait(10);
  EXPECT_EQ(browser.Opened.size(), 1u);
  QWhatsThis::leaveWhatsThisMode();
}

}  // namespace
}  // namespace harlune::ui
