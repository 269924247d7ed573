// The four small record dialogs open in their first field one can type in; Tab walks the fields
// in their order, then the buttons. E-mail fields hold an ordinary address whole.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLineEdit>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/ui/RecordDialogs.h"
#include "console/ui/SettingsDialog.h"
#include "console/ui/UserPropertiesDialog.h"
#include "tests/dialog_widgets/DialogDriver.h"

namespace harlune::ui {
namespace {

using testing::Child;
using testing::FocusName;
using testing::WhileOpen;

// The object names Tab reaches from the focused field until it comes back to it.
std::vector<std::string> TabWalk(QWidget& dialog) {
  std::vector<std::string> names;
  QWidget* start = dialog.focusWidget();
  QWidget* at = start;
  // A do-while loop, so that the start widget itself is taken first.
  do {
    // Only visible widgets that accept Tab focus are listed; labels and hidden widgets are passed
    // over.
    if (at->focusPolicy() & Qt::TabFocus && at->isVisible()) names.push_back(at->objectName().toStdString());
    at = at->nextInFocusChain();
  } while (at != start && names.size() < 30);
  return names;
}

// Open builds a dialog, arranges for the check to run while it is open, then executes it.
struct FocusCase {
  const char* Dialog;
  std::function<void(TScriptedMessageBoxes&, const std::function<void(QDialog&)>&)> Open;
  std::string Focus;
  std::vector<std::string> Walk;
};

TEST(DialogFocus, FirstFieldFocusedAndFieldsBeforeButtons) {
  const FocusCase cases[] = {
      {"agent",
       [](TScriptedMessageBoxes& boxes, const std::function<void(QDialog&)>& check) {
         TfrmAgentProperties dialog(boxes);
         model::THLAgent agent;
         // The steps are arranged before Execute, because Execute does not return until the dialog
         // has closed.
         WhileOpen(dialog, [&] { check(dialog); });
         dialog.Execute(1, agent);
       },
       "edtKnownAs",  // the agent name cannot be edited
       {"edtKnownAs", "edtMACAddress", "btnOK", "btnCancel", "btnHelp", "edtAgentName"}},
      {"filter",
       [](TScriptedMessageBoxes& boxes, const std::function<void(QDialog&)>& check) {
         TfrmFilterProperties dialog(boxes);
         model::THLFilter filter;
         WhileOpen(dialog, [&] { check(dialog); });
         dialog.Execute(0, filter);
       },
       "edtFilter",
       {"edtFilter", "btnOK", "btnCancel", "btnHelp"}},
      {"user",
       [](TScriptedMessageBoxes& boxes, const std::function<void(QDialog&)>& check) {
         TfrmUserProperties dialog(boxes);
         model::THLUser user;
         WhileOpen(dialog, [&] { check(dialog); });
         dialog.Execute(0, user, 1000);
       },
       "edtLoginName",
       {"edtLoginName", "edtFullName", "edtEmail", "chkCanReadWrite", "edtPassword", "edtPasswordConfirm", "btnOK",
        "btnCancel", "btnHelp"}},
      {"console PC",
       [](TScriptedMessageBoxes& boxes, const std::function<void(QDialog&)>& check) {
         TfrmAdminPCProperties dialog(boxes);
         model::THLAdminPC pc;
         WhileOpen(dialog, [&] { check(dialog); });
         dialog.Execute(1, pc);
       },
       "edtPCName",
       {"edtPCName", "chkIsMaster", "chkCanReadWrite", "btnOK", "btnCancel"}},
  };
  for (const FocusCase& c : cases) {
    SCOPED_TRACE(c.Dialog);
    TScriptedMessageBoxes boxes;
    bool checked = false;
    // The flag records that the check ran, which happens only once the dialog has actually opened.
    c.Open(boxes, [&](QDialog& dialog) {
      checked = true;
      EXPECT_EQ(FocusName(dialog), c.Focus);
      EXPECT_EQ(TabWalk(dialog), c.Walk);
    });
    // Without this, a dialog that never opened would pass the test with no expectation checked.
    EXPECT_TRUE(checked);
  }
}

TEST(DialogWidths, EmailFieldsHoldAnOrdinaryAddress) {
  const QString address = QStringLiteral("firstname.lastname@department.example.com");
  TScriptedMessageBoxes boxes;
  TfrmUserProperties user(boxes);
  model::THLUser record;
  WhileOpen(user, [&] {
    auto* email = Child<QLineEdit>(user, "edtEmail");
    // The field must be at least as wide as the address drawn in the field's own font.
    EXPECT_GE(email->width(), email->fontMetrics().horizontalAdvance(address));
  });
  user.Execute(0, record, 1000);

  TfrmAdminSettings settings(boxes, nullptr);
  // The settings dialog is shown without a modal loop, so its fields can be checked straight away.
  settings.show();
  for (const char* name : {"edtMailFrom", "edtSMTPServer", "edtSMTPUser"}) {
    auto* field = Child<QLineEdit>(settings, name);
    // Here the minimum width is checked, so the fields cannot be made narrower than the address.
    EXPECT_GE(field->minimumWidth(), field->fontMetrics().horizontalAdvance(address)) << name;
  }
  auto* location = Child<QLineEdit>(settings, "edtDatabaseLocation");
  const QString longPath = QStringLiteral("/srv/firebird/databases/monitoring/harlune/production/site-a/");
  location->setText(longPath);
  // The tooltip shows the whole path, even where the field can show only part of it.
  EXPECT_EQ(location->toolTip(), longPath);  // readable whole where the field shows only part of it
}

}  // namespace
}  // namespace harlune::ui
