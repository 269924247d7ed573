// The database wizard and the login dialog (on a real embedded database).

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <memory>

#include "console/model/DBInterface.h"
#include "console/ui/DatabaseWizard.h"
#include "console/ui/LoginDialog.h"
#include "tests/dialog_widgets/DialogDriver.h"
#include "tests/fixtures/UsersTableTest.h"

namespace harlune::ui {
namespace {

using testing::Child;
using testing::Click;
using testing::FocusName;
using testing::WhileOpen;

// Iteration count handed to Execute for hashing the password that a successful login stores; a
// small count keeps that hashing short, and the test checks only the stored form of the result.
constexpr int32_t kFastIterations = 1000;

// Neither option is checked at first. OK then shows the choice message and the dialog stays open.
// Cancel returns Rejected even though an option was checked just before it.
TEST(DatabaseWizard, OkWithoutAChoiceStaysOpen) {
  TScriptedMessageBoxes boxes;
  TfrmDBWizard dialog(boxes);
  bool createNew = false;
  // The script is set up before Execute and acts on the dialog while Execute holds it open; its
  // last click ends the dialog so that Execute can return.
  WhileOpen(dialog, [&] {
    EXPECT_EQ(dialog.windowTitle(), "DBWizard");
    EXPECT_FALSE(Child<QRadioButton>(dialog, "rbCreateNew")->isChecked());
    EXPECT_FALSE(Child<QRadioButton>(dialog, "rbConnect")->isChecked());
    Click(dialog, "btnOK");
    EXPECT_EQ(boxes.LastText(), "Please select whether you wish to create a new, or connect to an existing database");
    EXPECT_TRUE(dialog.isVisible());
    // Checking an option right before Cancel shows that Cancel discards it, so createNew keeps its
    // false value.
    Child<QRadioButton>(dialog, "rbCreateNew")->setChecked(true);
    Click(dialog, "btnCancel");
  });
  EXPECT_EQ(dialog.Execute(createNew), QDialog::Rejected);
  EXPECT_FALSE(createNew) << "Cancel leaves the caller's flag alone";
}

TEST(DatabaseWizard, ClickingADescriptionChoosesItsOption) {
  // Each description label is paired with the value that createNew must hold after OK, for example
  // lblConnectInfo with false.
  const std::pair<const char*, bool> cases[] = {{"lblCreateInfo", true}, {"lblConnectInfo", false}};
  for (const auto& [label, expected] : cases) {
    TScriptedMessageBoxes boxes;
    TfrmDBWizard dialog(boxes);
    // The flag starts at the opposite value, so the check below passes only if Execute really
    // writes it.
    bool createNew = !expected;
    WhileOpen(dialog, [&] {
      QTest::mouseClick(Child<TClickableLabel>(dialog, label), Qt::LeftButton);
      Click(dialog, "btnOK");
    });
    EXPECT_EQ(dialog.Execute(createNew), QDialog::Accepted) << label;
    EXPECT_EQ(createNew, expected) << label;
    // A valid choice passes without showing any message box.
    EXPECT_TRUE(boxes.Shown().empty());
  }
}

// Fixture over the users table of the embedded database, seeded with one user, "anna", whose
// stored password is plain text.
class LoginDialog : public testing::UsersTableTest {
 protected:
  void SetUp() override {
    UsersTableTest::SetUp();
    model::THLUser user;
    user.UserName = "anna";
    user.UserFullName = "Anna";
    // Stored unhashed, so the final successful login also covers replacing it with its hash.
    user.UserPassword = "plainpw";
    db_->AddUser(user);
  }

  TScriptedMessageBoxes boxes_;
};


// A single session makes four attempts: blank login, blank password, wrong password, then the
// right one. Each failure shows a message, keeps the dialog open and moves focus to the field to
// fix.
TEST_F(LoginDialog, FailedAttemptsStayOpenThenTheRightOneLogsIn) {
  TfrmHLLogIn dialog(boxes_);
  model::THLUser user;
  WhileOpen(dialog, [&] {
    EXPECT_EQ(dialog.windowTitle(), "Harlune 2.0.1 Login ");
    EXPECT_EQ(FocusName(dialog), "edtLogin");
    Click(dialog, "btnOK");
    EXPECT_EQ(boxes_.LastText(), "Please enter your login name");
    // Upper case with surrounding blanks still matches "anna" at the last attempt, because the
    // login name ignores case and blanks.
    Child<QLineEdit>(dialog, "edtLogin")->setText(" ANNA ");
    Click(dialog, "btnOK");
    EXPECT_EQ(boxes_.LastText(), "Please enter your password");
    EXPECT_EQ(FocusName(dialog), "edtPassword");
    Child<QLineEdit>(dialog, "edtPassword")->setText("wrong");
    Click(dialog, "btnOK");
    EXPECT_EQ(boxes_.LastText(), "The username or password is incorrect.");
    EXPECT_EQ(FocusName(dialog), "edtPassword");
    EXPECT_TRUE(dialog.isVisible());
    Child<QLineEdit>(dialog, "edtPassword")->setText("plainpw");
    Click(dialog, "btnOK");
  });
  EXPECT_EQ(dialog.Execute(*db_, user, kFastIterations), QDialog::Accepted);
  EXPECT_EQ(user.UserName, "anna");
  EXPECT_TRUE(model::IsStoredPasswordForm(user.UserPassword)) << "the plain password was replaced by its hash";
  // There are three messages for the three failed clicks; the accepted click shows none.
  EXPECT_EQ(boxes_.Shown().size(), 3u);
}

TEST_F(LoginDialog, DatabaseErrorIsShownAndTheDialogStaysOpen) {
  TfrmHLLogIn dialog(boxes_);
  // An interface from the same console that is never connected, so the login lookup fails with a
  // database error instead of a login message.
  const auto unconnected = console_->NewInterface();
  model::THLUser user;
  WhileOpen(dialog, [&] {
    Child<QLineEdit>(dialog, "edtLogin")->setText("anna");
    Child<QLineEdit>(dialog, "edtPassword")->setText("plainpw");
    Click(dialog, "btnOK");
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].Kind, TScriptedMessageBoxes::TKind::Error);
    EXPECT_EQ(boxes_.Shown()[0].Text.rfind("An error occurred within Harlune Admin\r\r", 0), 0u)
        << boxes_.Shown()[0].Text;
    EXPECT_TRUE(dialog.isVisible());
  });
  // The caller's record keeps its default Id of -1 because no user was taken over.
  EXPECT_EQ(dialog.Execute(*unconnected, user), QDialog::Rejected);
  EXPECT_EQ(user.Id, -1);
}

}  // namespace
}  // namespace harlune::ui
