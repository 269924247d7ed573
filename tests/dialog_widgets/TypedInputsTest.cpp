// What a user types into the settings and record dialogs is what they store: whole-number fields
// take digits only in every locale, a text longer than its column is refused naming the field and
// its limit with the dialog open and the text still in it, and a login another user has is
// refused in add and edit mode.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "console/core/FieldColumns.h"
#include "console/core/LoginRules.h"
#include "console/core/UserDialogRules.h"
#include "console/ui/RecordDialogs.h"
#include "console/ui/SettingsDialog.h"
#include "console/ui/UserPropertiesDialog.h"
#include "tests/dialog_widgets/DialogDriver.h"
#include "tests/fixtures/SpinTyping.h"
#include "tests/fixtures/TempFolder.h"

namespace harlune::ui {
namespace {

using testing::Child;
using testing::Click;
using testing::FocusName;
using testing::WhileOpen;

// Iteration count for password hashing in the user dialog's Execute; a small count keeps the tests
// quick.
constexpr int32_t kFastIterations = 1000;

class TypedInputs : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", (data_.path() / "data").c_str(), 1);
    settings_.FirebirdHost = "127.0.0.1";
    settings_.FirebirdDBLocation = folder_.folder();
  }
  void TearDown() override { unsetenv("XDG_DATA_HOME"); }

  testing::TempFolder data_;
  testing::TempFolder folder_;
  model::THLAdminCB settings_;
  TScriptedMessageBoxes boxes_;
};

// Each locale in kTypingLocales is set for one pass with a fresh dialog. Typing "1", the locale's
// group separator and "5" leaves "15": the separator is dropped. Enter then accepts the dialog,
// and 15 is stored.
TEST_F(TypedInputs, SettingsSpinEditsTakeDigitsOnlyInEveryLocale) {
  for (const char* name : testing::kTypingLocales) {
    const testing::ScopedLocale locale(name);
    TfrmAdminSettings dialog(boxes_);
    WhileOpen(dialog, [&] {
      EXPECT_EQ(testing::ExpectSpinEditsTakeDigitsOnly(dialog), 10) << name;
      // A limit typed with the locale's separators and OK by Enter: the number shown is stored.
      auto* fileAge = Child<QSpinBox>(dialog, "seDefaultMaxFileAge");
      fileAge->selectAll();
      testing::TypeKeys(*fileAge, QStringLiteral("1") + fileAge->locale().groupSeparator() + QStringLiteral("5"));
      EXPECT_EQ(fileAge->cleanText(), "15") << name;
      QTest::keyClick(fileAge, Qt::Key_Return);
    });
    EXPECT_EQ(dialog.Execute(settings_, false, false), QDialog::Accepted) << name;
    EXPECT_EQ(settings_.GetDefaultMaxFileAge(), 15) << name;
  }
}

// Every text field of the record dialogs that is stored has its column in the one table.
TEST_F(TypedInputs, EveryStoredTextFieldOfTheRecordDialogsHasItsColumn) {
  // The four dialogs are only built, not run. Every line edit that is not masked must be found by
  // FieldColumnOf under its dialog's and its own object name, and a throw counts as a missing
  // column.
  TfrmAgentProperties agent(boxes_);
  TfrmFilterProperties filter(boxes_);
  TfrmUserProperties user(boxes_);
  TfrmAdminPCProperties pc(boxes_);
  for (QDialog* dialog : std::initializer_list<QDialog*>{&agent, &filter, &user, &pc}) {
    for (const QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
      if (edit->echoMode() == QLineEdit::Password) continue;  // a password is stored as its hash
      EXPECT_NO_THROW(core::FieldColumnOf(dialog->objectName().toStdString(), edit->objectName().toStdString()))
          << dialog->objectName().toStdString() << "." << edit->objectName().toStdString();
    }
  }
}

// A record dialog with its fields filled so that every other test passes.
struct RecordDialogCase {
  // Compared with TFieldColumn::Form to pick the columns that belong to this dialog.
  std::string_view form;
  // Builds the dialog, runs the given steps while it is open and returns Execute's result.
  std::function<int(TScriptedMessageBoxes&, const std::function<void(QDialog&)>&)> run;
};

// The record is taken by value, so every run starts from the same copy. Only the user dialog's
// Execute takes the extra iteration count, and the right call is chosen at compile time.
template <typename TDialog, typename TRecord>
int RunOn(TScriptedMessageBoxes& boxes, TRecord record, int mode, const std::function<void(QDialog&)>& steps) {
  TDialog dialog(boxes);
  WhileOpen(dialog, [&] { steps(dialog); });
  if constexpr (std::is_same_v<TRecord, model::THLUser>) {
    return dialog.Execute(mode, record, kFastIterations);
  } else {
    return dialog.Execute(mode, record);
  }
}

// Each record is filled so the dialog's other checks pass: agent KnownAs, filter text, user name
// and e-mail, and PC name. The filter runs in mode 0 and the others in mode 1, where empty
// password fields keep the stored one.
std::vector<RecordDialogCase> RecordDialogs() {
  model::THLAgent agent;
  agent.AgentName = "PC1";
  agent.KnownAs = "Reception";
  model::THLFilter filter;
  filter.FilterStr = "disk";
  model::THLUser user;
  user.UserName = "anna";
  user.SMTPEmail = "anna@example.org";
  model::THLAdminPC pc;
  pc.PCName = "DESK1";
  using Steps = std::function<void(QDialog&)>;
  return {
      {core::kAgentDialogForm, [=](auto& boxes, const Steps& s) { return RunOn<TfrmAgentProperties>(boxes, agent, 1, s); }},
      {core::kFilterDialogForm, [=](auto& boxes, const Steps& s) { return RunOn<TfrmFilterProperties>(boxes, filter, 0, s); }},
      {core::kUserDialogForm, [=](auto& boxes, const Steps& s) { return RunOn<TfrmUserProperties>(boxes, user, 1, s); }},
      {core::kAdminPCDialogForm, [=](auto& boxes, const Steps& s) { return RunOn<TfrmAdminPCProperties>(boxes, pc, 1, s); }},
  };
}

// For each column of the dialog's form, the text is limit-1 'x' plus 'é'. It has limit characters,
// yet it is refused and the message gives limit+1, so 'é' counts as two. For example, limit 20
// gives 19 'x' plus 'é' and a count of 21. Exactly limit 'y' is then accepted, leaving one box per
// run.
TEST_F(TypedInputs, ATextLongerThanItsColumnKeepsTheDialogOpenWithTheText) {
  for (const RecordDialogCase& dialogCase : RecordDialogs()) {
    for (const core::TFieldColumn& field : core::FieldColumns()) {
      if (field.Form != dialogCase.form || field.Control == "edtAgentName") continue;  // the agent name is read-only
      const std::size_t limit = core::FieldLimit(field);
      const QString tooLong = QString(static_cast<qsizetype>(limit - 1), QLatin1Char('x')) + QChar(0x00E9);
      TScriptedMessageBoxes boxes;
      const int result = dialogCase.run(boxes, [&](QDialog& dialog) {
        auto* edit = Child<QLineEdit>(dialog, std::string(field.Control).c_str());
        edit->setText(tooLong);
        Click(dialog, "btnOK");
        EXPECT_EQ(boxes.LastText(), core::FieldTooLongText(field.Caption, limit, limit + 1)) << field.Control;
        EXPECT_EQ(FocusName(dialog), field.Control);
        EXPECT_TRUE(dialog.isVisible()) << field.Control;
        EXPECT_EQ(edit->text(), tooLong) << "what was typed stays";
        edit->setText(QString(static_cast<qsizetype>(limit), QLatin1Char('y')));
        Click(dialog, "btnOK");
      });
      EXPECT_EQ(result, QDialog::Accepted) << field.Control;
      EXPECT_EQ(boxes.Shown().size(), 1u) << field.Control;
    }
  }
}

// "admin" is in use except for user 7. " ADMIN " in add mode and "Admin" for user 9 both reduce to
// "admin" and are refused. User 7 keeping "admin" and "admin2" in add mode are accepted.
TEST_F(TypedInputs, ALoginAnotherUserHasIsRefusedInAddAndEditMode) {
  // "admin" belongs to the user of Id 7.
  const auto inUse = [](const std::string& login, int32_t userId) { return login == "admin" && userId != 7; };
  const struct {
    int mode;
    int32_t id;
    const char* typed;
    bool refused;
  } cases[] = {{0, -1, " ADMIN ", true}, {1, 9, "Admin", true}, {1, 7, "admin", false}, {0, -1, "admin2", false}};
  for (const auto& c : cases) {
    TScriptedMessageBoxes boxes;
    TfrmUserProperties dialog(boxes);
    dialog.SetLoginInUse(inUse);
    model::THLUser user;
    user.Id = c.id;
    user.UserName = "old";
    user.SMTPEmail = "a@example.org";
    WhileOpen(dialog, [&] {
      Child<QLineEdit>(dialog, "edtLoginName")->setText(QString::fromLatin1(c.typed));
      Child<QLineEdit>(dialog, "edtPassword")->setText("pw");
      Child<QLineEdit>(dialog, "edtPasswordConfirm")->setText("pw");
      Click(dialog, "btnOK");
      // An accepted login closes the dialog on this OK, so only refused cases go on to the checks.
      if (!c.refused) return;
      EXPECT_EQ(boxes.LastText(), core::LoginInUseText("admin")) << c.typed;
      EXPECT_EQ(FocusName(dialog), "edtLoginName");
      EXPECT_EQ(Child<QLineEdit>(dialog, "edtLoginName")->text(), QString::fromLatin1(c.typed));
    });
    // A refused dialog is never accepted, so its run ends Rejected and the old name stays; an
    // accepted one stores LoginKey of what was typed.
    EXPECT_EQ(dialog.Execute(c.mode, user, kFastIterations), c.refused ? QDialog::Rejected : QDialog::Accepted)
        << c.typed;
    EXPECT_EQ(user.UserName, c.refused ? "old" : core::LoginKey(c.typed)) << c.typed;
  }
}

}  // namespace
}  // namespace harlune::ui
