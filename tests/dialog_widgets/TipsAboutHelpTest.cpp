// The tips dialog (cycling, a missing file, the start-up box), the about box and the help keyword.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTest>
#include <fstream>
#include <set>

#include "console/ui/AboutDialog.h"
#include "console/ui/BuildAddresses.h"
#include "console/ui/HelpKeyword.h"
#include "console/ui/TipsDialog.h"
#include "tests/dialog_widgets/DialogDriver.h"
#include "tests/fixtures/TempFolder.h"

namespace harlune::ui {
namespace {

using testing::Child;
using testing::Click;
using testing::FocusName;
using testing::WhileOpen;

// The tip currently shown in the dialog's text box.
QString Tip(QWidget& dialog) { return Child<QPlainTextEdit>(dialog, "memTips")->toPlainText(); }

// Three tips: whichever one is shown first, three Next presses visit all three and end back on it.
// Clicking the tip text sends focus to OK, and the unchecked start-up box is copied into showTips.
TEST(TipsDialog, NextCyclesThroughEveryTipBackToTheFirstShown) {
  testing::TempFolder folder;
  std::ofstream(folder / "tips.txt") << "one\ntwo\nthree\n";
  TfrmTips dialog(nullptr, folder / "tips.txt");
  bool showTips = true;
  WhileOpen(dialog, [&] {
    EXPECT_EQ(dialog.windowTitle(), "Tip of the day");
    EXPECT_EQ(FocusName(dialog), "btnOK");
    const QString first = Tip(dialog);
    // The first tip shown need not be "one", so the tips seen are gathered in a set instead of
    // compared in order.
    std::set<QString> seen{first};
    for (int press = 0; press < 3; ++press) {
      Click(dialog, "btnNext");
      seen.insert(Tip(dialog));
    }
    EXPECT_EQ(seen, (std::set<QString>{"one", "two", "three"}));
    EXPECT_EQ(Tip(dialog), first);
    Child<QCheckBox>(dialog, "chkShowTipsAtStartup")->setFocus();
    QTest::mouseClick(Child<QPlainTextEdit>(dialog, "memTips")->viewport(), Qt::LeftButton);
    EXPECT_EQ(FocusName(dialog), "btnOK") << "clicking the tip moves the focus to OK";
    Child<QCheckBox>(dialog, "chkShowTipsAtStartup")->setChecked(false);
    Click(dialog, "btnOK");
  });
  EXPECT_EQ(dialog.Execute(showTips), QDialog::Accepted);
  EXPECT_FALSE(showTips);
}

// With no tips file the text stays empty even after Next. The box starts from showTips and is
// copied back even when the dialog is rejected.
TEST(TipsDialog, MissingFileOpensEmptyAndTheBoxStillWorks) {
  testing::TempFolder folder;
  TfrmTips dialog(nullptr, folder / "tips.txt");
  bool showTips = false;
  WhileOpen(dialog, [&] {
    EXPECT_TRUE(Tip(dialog).isEmpty());
    EXPECT_FALSE(Child<QCheckBox>(dialog, "chkShowTipsAtStartup")->isChecked());
    Click(dialog, "btnNext");
    EXPECT_TRUE(Tip(dialog).isEmpty());
    Child<QCheckBox>(dialog, "chkShowTipsAtStartup")->setChecked(true);
    dialog.reject();  // the window's close button
  });
  EXPECT_EQ(dialog.Execute(showTips), QDialog::Rejected);
  EXPECT_TRUE(showTips) << "the box is copied back however the dialog closes";
}

// The tips file must sit in the build folder under console/ui and load with at least five tips.
TEST(TipsDialog, ShipsTipsBesideTheProgram) {
  std::ifstream shipped(std::filesystem::path(HARLUNE_BINARY_DIR) / "console/ui/tips.txt");
  ASSERT_TRUE(shipped) << "tips.txt is copied beside HarluneAdmin";
  core::TTipList tips;
  EXPECT_TRUE(tips.Load(std::filesystem::path(HARLUNE_BINARY_DIR) / "console/ui/tips.txt"));
  EXPECT_GE(tips.Count(), 5u);
}

// An opener is injected; the website label opens WebsiteUrl and the e-mail label opens a mailto
// address built from the e-mail passed to Execute.
TEST(AboutDialog, ShowsTheTextsAndOpensTheAddresses) {
  std::vector<QString> opened;
  TfrmGSAbout dialog(nullptr, [&](const QUrl& url) { opened.push_back(url.toString()); });
  WhileOpen(dialog, [&] {
    EXPECT_EQ(dialog.windowTitle(), "About");
    EXPECT_EQ(Child<QLabel>(dialog, "lblProduct")->text(), "Harlune Admin");
    EXPECT_EQ(Child<QLabel>(dialog, "lblSoftwareVersion")->text(), "2.0.1");
    EXPECT_EQ(Child<QLabel>(dialog, "lblCopyright")->text(), "(c) test");
    EXPECT_EQ(Child<QLabel>(dialog, "lblSoftwareWebsite")->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(Child<TClickableLabel>(dialog, "lblSoftwareWebsite"), Qt::LeftButton);
    QTest::mouseClick(Child<TClickableLabel>(dialog, "lblSoftwareEmail"), Qt::LeftButton);
    Click(dialog, "btnOK");
  });
  EXPECT_EQ(dialog.Execute("Harlune Admin", "2.0.1", "help@example.org", "(c) test"), QDialog::Accepted);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], QString::fromUtf8(WebsiteUrl));
  EXPECT_EQ(opened[1], "mailto:help@example.org");
}

// Keyword 305 becomes html/hs305.htm under HelpBaseUrl; a "/" is added to the expected base when
// it lacks one, so the check holds either way.
TEST(HelpKeyword, OpensThePageUnderTheBuildsBaseAddress) {
  std::vector<QUrl> opened;
  const TUrlOpener previous = SetUrlOpener([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  OpenHelpKeyword(305, {});
  OpenHelpPage("html/help.html", {});
  SetUrlOpener(previous);
  QString base = QString::fromUtf8(HelpBaseUrl);
  if (!base.endsWith('/')) base += '/';
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].toString(), base + "html/hs305.htm");
  EXPECT_EQ(opened[1].toString(), base + "html/help.html");
  EXPECT_TRUE(opened[0].isValid());
}

}  // namespace
}  // namespace harlune::ui
