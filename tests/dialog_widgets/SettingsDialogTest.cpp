// The settings dialog: first-start pages, the fields shown from the block, the overwrite
// question, the copy-back, the test e-mail and the help page that follows the page in front.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <cstdlib>
#include <fstream>

#include "console/ui/HelpKeyword.h"
#include "console/ui/SettingsDialog.h"
#include "tests/dialog_widgets/DialogDriver.h"
#include "tests/fixtures/TempFolder.h"

namespace harlune::ui {
namespace {

namespace fs = std::filesystem;
using testing::Child;
using testing::Click;
using testing::FocusName;
using testing::WhileOpen;

class SettingsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", (data_.path() / "data").c_str(), 1);
    settings_.FirebirdHost = "127.0.0.1";
    settings_.FirebirdDBLocation = folder_.folder();
  }
  // The variable is removed, not restored, so no later test inherits the temporary path.
  void TearDown() override { unsetenv("XDG_DATA_HOME"); }

  // Creates a small file named HARLUNE.FDB in the database folder, so a first start finds a
  // database already there.
  void PutDatabaseFile() { std::ofstream(folder_ / "HARLUNE.FDB") << "db"; }
  bool DatabaseFileExists() { return fs::exists(folder_ / "HARLUNE.FDB"); }

  testing::TempFolder data_;
  testing::TempFolder folder_;
  model::THLAdminCB settings_;
  TScriptedMessageBoxes boxes_;
};

// Runs once per first-start value with a fresh dialog. Page 0 is always visible, current and
// focused on the location field. Pages 1 to 3 are hidden only on a first start. The database user
// name and password fields stay hidden in both cases.
TEST_F(SettingsDialog, FirstStartShowsOnlyTheDatabasePage) {
  for (const bool firstStart : {true, false}) {
    TfrmAdminSettings dialog(boxes_);
    WhileOpen(dialog, [&] {
      auto* pages = Child<QTabWidget>(dialog, "pcSettings");
      EXPECT_TRUE(pages->isTabVisible(0));
      for (int page = 1; page < 4; ++page) EXPECT_EQ(pages->isTabVisible(page), !firstStart) << page;
      EXPECT_EQ(pages->currentIndex(), 0);
      EXPECT_EQ(FocusName(dialog), "edtDatabaseLocation");
      EXPECT_FALSE(Child<QLineEdit>(dialog, "edtDatabaseUserName")->isVisible());
      EXPECT_FALSE(Child<QLineEdit>(dialog, "edtPassword")->isVisible());
    });
    // No OK is clicked, so the run ends Rejected.
    EXPECT_EQ(dialog.Execute(settings_, firstStart, false), QDialog::Rejected);
  }
}

// Values inside their bounds are shown as they are, but a history of 50 is shown as 100. The port
// spin stops at 20000, and the agent-timeout spin is copied back into JobCommandTimeout.
TEST_F(SettingsDialog, ShowsTheBlocksValuesWithinTheirBounds) {
  settings_.SetDefaultMaxMemoryUseage(80);
  settings_.SetDefaultMaxCPUUsage(99);
  settings_.GUILogEntryHist = 50;
  TfrmAdminSettings dialog(boxes_);
  WhileOpen(dialog, [&] {
    EXPECT_EQ(Child<QSpinBox>(dialog, "seDefaultMaxMemUsage")->value(), 80);
    EXPECT_EQ(Child<QSpinBox>(dialog, "seDefaultMaxCPUUsage")->value(), 99);
    EXPECT_EQ(Child<QSpinBox>(dialog, "seGUILogHistory")->value(), 100);
    EXPECT_EQ(Child<QSpinBox>(dialog, "sePort")->maximum(), 20000);
    Child<QSpinBox>(dialog, "seAgentTimeout")->setValue(120);
    Click(dialog, "btnOK");
  });
  EXPECT_EQ(dialog.Execute(settings_, false, false), QDialog::Accepted);
  EXPECT_EQ(settings_.GUILogEntryHist, 100) << "a value outside the bounds is saved at the nearest bound";
  EXPECT_EQ(settings_.JobCommandTimeout, 120);
}

// A location of only spaces is refused with focus on it, while an empty host is accepted. The
// typed folder, with its leading space, is stored trimmed with "/" appended, and the folder is
// created.
TEST_F(SettingsDialog, BlankFolderIsRefusedAndATypedOneGetsItsDelimiter) {
  TfrmAdminSettings dialog(boxes_);
  const fs::path typed = folder_ / "new";
  WhileOpen(dialog, [&] {
    Child<QLineEdit>(dialog, "edtDatabaseLocation")->setText("   ");
    Child<QLineEdit>(dialog, "edtHost")->setText("");
    Click(dialog, "btnOK");
    EXPECT_EQ(boxes_.LastText(), "Please enter the location of the Harlune database");
    EXPECT_EQ(FocusName(dialog), "edtDatabaseLocation");
    Child<QLineEdit>(dialog, "edtDatabaseLocation")->setText(QString::fromStdString(" " + typed.string()));
    Click(dialog, "btnOK");
  });
  EXPECT_EQ(dialog.Execute(settings_, true, false), QDialog::Accepted);
  EXPECT_EQ(settings_.FirebirdHost, "") << "an empty host selects the embedded engine";
  EXPECT_EQ(settings_.FirebirdDBLocation, typed.string() + "/");
  EXPECT_TRUE(fs::is_directory(typed));
}

// Two answers are queued and used in order: the first question gets No, the next gets Yes. After
// No the dialog stays open, focus moves to the location field and the file is untouched. After the
// second OK the Yes lets the dialog close and the file is deleted.
TEST_F(SettingsDialog, OverwriteQuestionNoKeepsTheDialogOpenYesDeletesTheFile) {
  PutDatabaseFile();
  TfrmAdminSettings dialog(boxes_);
  boxes_.AnswerNext(false);
  boxes_.AnswerNext(true);
  WhileOpen(dialog, [&] {
    // Focus is moved away first, so the focus check below shows the dialog moving it back itself.
    Child<QTabWidget>(dialog, "pcSettings")->setFocus();
    Click(dialog, "btnOK");
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].Caption, "Overite Existing Database");
    EXPECT_EQ(boxes_.Shown()[0].Text, "A Harlune database already exists in this location.\r\rOverite it?");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(FocusName(dialog), "edtDatabaseLocation");
    EXPECT_TRUE(DatabaseFileExists());
    Click(dialog, "btnOK");
  });
  EXPECT_EQ(dialog.Execute(settings_, true, true), QDialog::Accepted);
  EXPECT_FALSE(DatabaseFileExists());
}

// With firstStart false, an existing database file raises no question and stays in place.
TEST_F(SettingsDialog, NoQuestionOutsideAFirstStart) {
  PutDatabaseFile();
  TfrmAdminSettings dialog(boxes_);
  WhileOpen(dialog, [&] { Click(dialog, "btnOK"); });
  EXPECT_EQ(dialog.Execute(settings_, false, false), QDialog::Accepted);
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_TRUE(DatabaseFileExists());
}

// Fields changed before Cancel leave the host at its set value and the SMTP server empty.
TEST_F(SettingsDialog, CancelCopiesNothing) {
  TfrmAdminSettings dialog(boxes_);
  WhileOpen(dialog, [&] {
    Child<QLineEdit>(dialog, "edtHost")->setText("dbserver");
    Child<QLineEdit>(dialog, "edtSMTPServer")->setText("mail");
    Click(dialog, "btnCancel");
  });
  EXPECT_EQ(dialog.Execute(settings_, false, false), QDialog::Rejected);
  EXPECT_EQ(settings_.FirebirdHost, "127.0.0.1");
  EXPECT_EQ(settings_.GetSMTPServer(), "");
}

// The dialog is given a sender that records its arguments and returns accept, and an address
// prompt that returns address, where an empty optional means cancelled. The first press reports
// success and the second failure. The third sends nothing and shows no box, leaving two boxes.
TEST_F(SettingsDialog, TestEmailUsesTheFieldsAndReportsTheOutcome) {
  std::vector<std::string> sent;
  bool accept = true;
  std::optional<std::string> address = "to@example.org";
  TfrmAdminSettings dialog(
      boxes_, nullptr,
      [&](const std::string& user, const std::string&, const std::string& sender, const std::string& recipient,
          const std::string& subject, const std::string& host, const std::string& port, const std::string&) {
        // Keeps six of the eight arguments; the second and the last are ignored here.
        sent = {user, sender, recipient, subject, host, port};
        return accept;
      },
      [&](QWidget*) { return address; });
  WhileOpen(dialog, [&] {
    Child<QLineEdit>(dialog, "edtSMTPServer")->setText("127.0.0.1");
    Child<QLineEdit>(dialog, "edtSMTPPort")->setText("2525");
    Child<QLineEdit>(dialog, "edtSMTPUser")->setText("u");
    Child<QLineEdit>(dialog, "edtMailFrom")->setText(" from@example.org ");
    Click(dialog, "btnTest");
    EXPECT_EQ(boxes_.LastText(), "Test Email sent");
    EXPECT_EQ(sent, (std::vector<std::string>{"u", "from@example.org", "to@example.org", "Test message from Harlune",
                                              "127.0.0.1", "2525"}));
    accept = false;
    Click(dialog, "btnTest");
    EXPECT_EQ(boxes_.LastText(), "Unable to send Test email. Please check your settings.");
    address.reset();
    sent.clear();
    Click(dialog, "btnTest");
    EXPECT_TRUE(sent.empty()) << "cancelling the address sends nothing";
    EXPECT_EQ(boxes_.Shown().size(), 2u);
    Click(dialog, "btnCancel");
  });
  dialog.Execute(settings_, false, false);
  EXPECT_EQ(settings_.GetSMTPServer(), "") << "the test mail changes no setting";
}

// SetUrlOpener returns the opener it replaces, which is put back once the dialog has closed. Each
// of the four pages opens its own page, and page 3 opens the general html/help.html.
TEST_F(SettingsDialog, HelpFollowsThePageInFront) {
  std::vector<std::string> opened;
  const TUrlOpener previous = SetUrlOpener([&](const QUrl& url) {
    opened.push_back(url.toString().toStdString());
    return true;
  });
  TfrmAdminSettings dialog(boxes_);
  WhileOpen(dialog, [&] {
    auto* pages = Child<QTabWidget>(dialog, "pcSettings");
    for (int page = 0; page < 4; ++page) {
      pages->setCurrentIndex(page);
      Click(dialog, "btnHelp");
    }
  });
  dialog.Execute(settings_, false, false);
  SetUrlOpener(previous);
  ASSERT_EQ(opened.size(), 4u);
  const char* pages[] = {"html/hs50.htm", "html/hs360.htm", "html/hs370.htm", "html/help.html"};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(opened[i], HelpPageUrl(pages[i]).toString().toStdString());
}

}  // namespace
}  // namespace harlune::ui
