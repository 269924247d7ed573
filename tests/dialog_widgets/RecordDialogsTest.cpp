// The agent, filter, console PC and user dialogs: checks with message and focus, copy-back only
// on OK, and the user dialog's password rules.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include "console/ui/RecordDialogs.h"
#include "console/ui/UserPropertiesDialog.h"
#include "tests/dialog_widgets/DialogDriver.h"

namespace harlune::ui {
namespace {

using testing::Child;
using testing::Click;
using testing::FocusName;
using testing::WhileOpen;

// Iteration count for password hashing, passed both to HashUserPassword and to the user dialog's
// Execute; a small count keeps each test quick, and the stored and new hashes use the same count.
constexpr int32_t kFastIterations = 1000;

// Sets the text at once with setText, without key events, so the dialog sees only the final value
// when OK is clicked.
void Type(QWidget& dialog, const char* field, const QString& text) { Child<QLineEdit>(dialog, field)->setText(text); }
QString Text(QWidget& dialog, const char* field) { return Child<QLineEdit>(dialog, field)->text(); }

// A record as loaded for editing; after Execute the tests compare its fields with these values to
// see what the dialog copied back.
model::THLAgent StoredAgent() {
  model::THLAgent agent;
  agent.Id = 4;
  agent.AgentName = "PC1";
  agent.KnownAs = "Reception";
  agent.MACAddress = "00-11";
  return agent;
}

// The first OK, with only spaces in the field, shows one box, keeps the dialog open and puts focus
// back on the field. The second OK closes the dialog and copies trimmed values, so "  Front desk "
// is stored as "Front desk". The box count of 1 shows that the second OK raised nothing.
TEST(AgentDialog, BlankKnownAsKeepsTheDialogOpenThenTrimmedValuesAreCopied) {
  TScriptedMessageBoxes boxes;
  TfrmAgentProperties dialog(boxes);
  model::THLAgent agent = StoredAgent();
  // The steps run once Execute below has shown the dialog, so they see the title and fields it set
  // from the record.
  WhileOpen(dialog, [&] {
    EXPECT_EQ(dialog.windowTitle(), "Edit Agent");
    EXPECT_TRUE(Child<QLineEdit>(dialog, "edtAgentName")->isReadOnly());
    EXPECT_EQ(Text(dialog, "edtKnownAs"), "Reception");
    Type(dialog, "edtKnownAs", "   ");
    Click(dialog, "btnOK");
    EXPECT_EQ(boxes.LastText(), "Please enter how this Agent is to be know as");
    EXPECT_EQ(FocusName(dialog), "edtKnownAs");
    EXPECT_TRUE(dialog.isVisible());
    Type(dialog, "edtKnownAs", "  Front desk ");
    Type(dialog, "edtMACAddress", " AA-BB ");
    Click(dialog, "btnOK");
  });
  // Mode 1 is what gives the "Edit Agent" title checked inside the steps; the read-only agent name
  // comes back unchanged.
  EXPECT_EQ(dialog.Execute(1, agent), QDialog::Accepted);
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(agent.KnownAs, "Front desk");
  EXPECT_EQ(agent.MACAddress, "AA-BB");
  EXPECT_EQ(agent.AgentName, "PC1");
}

// A changed field followed by Cancel copies nothing back and raises no box.
TEST(AgentDialog, CancelLeavesTheRecordAsItWas) {
  TScriptedMessageBoxes boxes;
  TfrmAgentProperties dialog(boxes);
  model::THLAgent agent = StoredAgent();
  WhileOpen(dialog, [&] {
    Type(dialog, "edtKnownAs", "Changed");
    Click(dialog, "btnCancel");
  });
  EXPECT_EQ(dialog.Execute(1, agent), QDialog::Rejected);
  EXPECT_EQ(agent.KnownAs, "Reception");
  EXPECT_TRUE(boxes.Shown().empty());
}

// Mode 0 with an empty record: OK on the blank field is refused with focus on it, and " disk " is
// then stored as "disk".
TEST(FilterDialog, BlankFilterIsRefusedAndTheTextTrimmed) {
  TScriptedMessageBoxes boxes;
  TfrmFilterProperties dialog(boxes);
  model::THLFilter filter;
  WhileOpen(dialog, [&] {
    Click(dialog, "btnOK");
    EXPECT_EQ(boxes.LastText(), "Please make sure you enter a filter...");
    EXPECT_EQ(FocusName(dialog), "edtFilter");
    Type(dialog, "edtFilter", " disk ");
    Click(dialog, "btnOK");
  });
  EXPECT_EQ(dialog.Execute(0, filter), QDialog::Accepted);
  EXPECT_EQ(filter.FilterStr, "disk");
}

// The window title stays the form's object name, and no btnHelp child exists; both check boxes are
// copied back on OK along with the trimmed name.
TEST(AdminPCDialog, NameIsRequiredAndHasNoHelpButton) {
  TScriptedMessageBoxes boxes;
  TfrmAdminPCProperties dialog(boxes);
  model::THLAdminPC pc;
  pc.PCName = "DESK1";
  pc.CanReadWrite = true;
  WhileOpen(dialog, [&] {
    EXPECT_EQ(dialog.findChild<QWidget*>("btnHelp"), nullptr);
    EXPECT_EQ(dialog.windowTitle(), "frmAdminPCProperties");
    Type(dialog, "edtPCName", "");
    Click(dialog, "btnOK");
    EXPECT_EQ(boxes.LastText(), "Please make sure you enter a PC Name...");
    EXPECT_EQ(FocusName(dialog), "edtPCName");
    Type(dialog, "edtPCName", " DESK2 ");
    Child<QCheckBox>(dialog, "chkIsMaster")->setChecked(true);
    Child<QCheckBox>(dialog, "chkCanReadWrite")->setChecked(false);
    Click(dialog, "btnOK");
  });
  EXPECT_EQ(dialog.Execute(1, pc), QDialog::Accepted);
  EXPECT_EQ(pc.PCName, "DESK2");
  EXPECT_TRUE(pc.IsMaster);
  EXPECT_FALSE(pc.CanReadWrite);
}

// Each test gets a fresh dialog bound to its own boxes. Members are built in declaration order and
// destroyed in reverse, so boxes exists before the dialog takes it and outlives it.
class UserDialog : public ::testing::Test {
 protected:
  model::THLUser Stored() {
    model::THLUser user;
    user.Id = 3;
    user.UserName = "anna";
    user.UserFullName = "Anna";
    user.SMTPEmail = "anna@example.org";
    // Hashed with the same small count, so the stored form can be kept or compared in the tests
    // below.
    user.UserPassword = model::HashUserPassword("secret", kFastIterations);
    return user;
  }
  TScriptedMessageBoxes boxes;
  TfrmUserProperties dialog{boxes};
};

// In edit mode both password fields open empty and masked. Leaving both empty keeps the stored
// hash byte for byte, and "  AnNa " is stored trimmed and in lower case as "anna".
TEST_F(UserDialog, EditNeverShowsTheStoredPasswordAndEmptyFieldsKeepIt) {
  model::THLUser user = Stored();
  const std::string stored = user.UserPassword;
  WhileOpen(dialog, [&] {
    EXPECT_EQ(Child<QLabel>(dialog, "lblTitle")->text(), "Edit User Properties");
    EXPECT_TRUE(Text(dialog, "edtPassword").isEmpty());
    EXPECT_TRUE(Text(dialog, "edtPasswordConfirm").isEmpty());
    EXPECT_EQ(Child<QLineEdit>(dialog, "edtPassword")->echoMode(), QLineEdit::Password);
    Type(dialog, "edtLoginName", "  AnNa ");
    Click(dialog, "btnOK");
  });
  EXPECT_EQ(dialog.Execute(1, user, kFastIterations), QDialog::Accepted);
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(user.UserName, "anna");
  EXPECT_EQ(user.UserPassword, stored);
}

// A password in only one field counts as a mismatch and sends focus to edtPassword. Once both
// fields hold "newpw", the stored form changes and checks as a match for "newpw".
TEST_F(UserDialog, PasswordInOneFieldOnlyIsRefusedThenANewOneReplacesTheStoredForm) {
  model::THLUser user = Stored();
  const std::string stored = user.UserPassword;
  WhileOpen(dialog, [&] {
    Type(dialog, "edtPassword", "newpw");
    Click(dialog, "btnOK");
    EXPECT_EQ(boxes.LastText(), "Passwords do not match, please re-enter password.");
    EXPECT_EQ(FocusName(dialog), "edtPassword");
    Type(dialog, "edtPasswordConfirm", "newpw");
    Click(dialog, "btnOK");
  });
  EXPECT_EQ(dialog.Execute(1, user, kFastIterations), QDialog::Accepted);
  EXPECT_NE(user.UserPassword, stored);
  EXPECT_EQ(model::CheckUserPassword("newpw", user.UserPassword), model::TPasswordMatch::Match);
}

// In add mode each OK refuses the first empty required field in the order name, e-mail, password,
// with focus on that field. Then an empty confirmation and a "PW" confirmation are both refused.
// Only "pw" is accepted, and "Bert" is stored as "bert".
TEST_F(UserDialog, AddModeAsksForEveryFieldInOrder) {
  model::THLUser user;
  WhileOpen(dialog, [&] {
    EXPECT_EQ(Child<QLabel>(dialog, "lblTitle")->text(), "New User Properties");
    // Each step pairs the message expected from an OK with the field that should then have focus.
    const std::pair<const char*, const char*> steps[] = {
        {"Please make sure you enter a name...", "edtLoginName"},
        {"Please make sure you enter an email address...", "edtEmail"},
        {"Please make sure you enter a password...", "edtPassword"},
    };
    const char* fills[][2] = {{"edtLoginName", "Bert"}, {"edtEmail", "bert@example.org"}, {"edtPassword", "pw"}};
    // Pass i clicks OK, expects the i-th message, then fills the i-th field so that the next OK
    // moves on to the next check.
    for (std::size_t i = 0; i < std::size(steps); ++i) {
      Click(dialog, "btnOK");
      EXPECT_EQ(boxes.LastText(), steps[i].first);
      EXPECT_EQ(FocusName(dialog), steps[i].second);
      Type(dialog, fills[i][0], fills[i][1]);
    }
    Click(dialog, "btnOK");
    EXPECT_EQ(boxes.LastText(), "Passwords do not match, please re-enter password.");
    Type(dialog, "edtPasswordConfirm", "PW");
    Click(dialog, "btnOK");
    // Three step boxes plus the empty-confirmation box make 4, so a fifth box means the "PW"
    // attempt was refused too.
    EXPECT_EQ(boxes.Shown().size(), 5u) << "a confirmation that differs in case is refused";
    Type(dialog, "edtPasswordConfirm", "pw");
    Child<QCheckBox>(dialog, "chkCanReadWrite")->setChecked(true);
    Click(dialog, "btnOK");
  });
  EXPECT_EQ(dialog.Execute(0, user, kFastIterations), QDialog::Accepted);
  EXPECT_EQ(user.UserName, "bert");
  EXPECT_TRUE(user.CanReadWrite);
  EXPECT_EQ(model::CheckUserPassword("pw", user.UserPassword), model::TPasswordMatch::Match);
}

// Login and matching passwords are typed, then Cancel: both the name and the stored hash stay as
// before.
TEST_F(UserDialog, CancelLeavesTheRecordAsItWas) {
  model::THLUser user = Stored();
  const model::THLUser before = user;
  WhileOpen(dialog, [&] {
    Type(dialog, "edtLoginName", "other");
    Type(dialog, "edtPassword", "x");
    Type(dialog, "edtPasswordConfirm", "x");
    Click(dialog, "btnCancel");
  });
  EXPECT_EQ(dialog.Execute(1, user, kFastIterations), QDialog::Rejected);
  EXPECT_EQ(user.UserName, before.UserName);
  EXPECT_EQ(user.UserPassword, before.UserPassword);
}

}  // namespace
}  // namespace harlune::ui
