/*
 * Builds the agent, filter and console-PC property dialogs on TCheckedDialog, each with a form of
 * line edits or check boxes. Execute copies a record into the controls, runs the dialog modally,
 * and writes the controls back into the record only when it is accepted. CheckFields passes the
 * same control values to the core checks, so checking and saving see identical data.
 */
#include "console/ui/RecordDialogs.h"

#include "console/core/FieldColumns.h"

#include <QFormLayout>
#include <QVBoxLayout>

namespace harlune::ui {

namespace {

// The form is added to the body layout, which takes ownership of it.
QFormLayout* AddForm(QVBoxLayout* body) {
  auto* form = new QFormLayout;
  body->addLayout(form);
  return form;
}

}  // namespace

TfrmAgentProperties::TfrmAgentProperties(IMessageBoxes& boxes, QWidget* parent)
    : TCheckedDialog(boxes, "html/hs60.htm", parent) {
  setObjectName(QtText(core::kAgentDialogForm));
  setWindowTitle(QStringLiteral("Agent Properties"));
  SetTitleBand(QStringLiteral("Agent Properties"), QStringLiteral("Enter Agent details below"));
  QFormLayout* form = AddForm(Body());
  edtAgentName = AddLineEdit(this, form, QStringLiteral("Agent name"), "edtAgentName");
  // The agent name is shown but cannot be edited; Fields still returns it, so it is applied back
  // unchanged.
  edtAgentName->setReadOnly(true);
  edtKnownAs = AddLineEdit(this, form, QStringLiteral("Known as"), "edtKnownAs");
  edtMACAddress = AddLineEdit(this, form, QStringLiteral("MAC Address"), "edtMACAddress");
  edtMACAddress->setToolTip(QStringLiteral("The MAC Address of the computer that this Agent is running on."));
}

int TfrmAgentProperties::Execute(int mode, model::THLAgent& agent) {
  // The caption depends on the mode, unlike the other two dialogs, which ignore their mode.
  setWindowTitle(ToQt(core::AgentDialogCaption(mode)));
  const core::TAgentFields fields = core::AgentFieldsFrom(agent);
  edtAgentName->setText(ToQt(fields.AgentName));
  edtKnownAs->setText(ToQt(fields.KnownAs));
  edtMACAddress->setText(ToQt(fields.MACAddress));
  const int result = exec();
  // A rejected dialog leaves the agent untouched; the exec result is returned for the caller to
  // test.
  if (result == QDialog::Accepted) core::ApplyAgentFields(Fields(), agent);
  return result;
}

core::TAgentFields TfrmAgentProperties::Fields() const {
  // The values follow the order of TAgentFields: name, known-as, then MAC address.
  return {FieldText(edtAgentName->text()), FieldText(edtKnownAs->text()), FieldText(edtMACAddress->text())};
}

core::TCheckResult TfrmAgentProperties::CheckFields() { return core::CheckAgentFields(Fields()); }

TfrmFilterProperties::TfrmFilterProperties(IMessageBoxes& boxes, QWidget* parent)
    : TCheckedDialog(boxes, "html/hs210.htm", parent) {
  setObjectName(QtText(core::kFilterDialogForm));
  setWindowTitle(QStringLiteral("Filter Properties"));
  SetTitleBand(QStringLiteral("Filter Properties"), QStringLiteral("Please enter the filter below"));
  edtFilter = AddLineEdit(this, AddForm(Body()), QStringLiteral("Filter"), "edtFilter");
}

int TfrmFilterProperties::Execute(int, model::THLFilter& filter) {
  edtFilter->setText(ToQt(filter.FilterStr));
  const int result = exec();
  // The text passes through FieldText both here and in CheckFields, so the checked text is the one
  // stored.
  if (result == QDialog::Accepted) core::ApplyFilterText(FieldText(edtFilter->text()), filter);
  return result;
}

core::TCheckResult TfrmFilterProperties::CheckFields() { return core::CheckFilterText(FieldText(edtFilter->text())); }

TfrmAdminPCProperties::TfrmAdminPCProperties(IMessageBoxes& boxes, QWidget* parent)
    : TCheckedDialog(boxes, std::nullopt, parent) {
  setObjectName(QtText(core::kAdminPCDialogForm));
  setWindowTitle(QStringLiteral("frmAdminPCProperties"));
  SetTitleBand(QStringLiteral("AdminPC Properties"), QStringLiteral("Please enter the AdminPC details below"));
  QFormLayout* form = AddForm(Body());
  edtPCName = AddLineEdit(this, form, QStringLiteral("PC Name"), "edtPCName");
  chkIsMaster = AddCheckBox(this, form, QStringLiteral("Is Master"), "chkIsMaster");
  chkIsMaster->setToolTip(QStringLiteral("Is this the master Admin PC, and the only one of it's kind on the network?"));
  chkCanReadWrite = AddCheckBox(this, form, QStringLiteral("Can read/write"), "chkCanReadWrite");
  chkCanReadWrite->setToolTip(QStringLiteral("Is this Admin able to change Jobs,Alarm Rules, Alarms etc.?"));
}

int TfrmAdminPCProperties::Execute(int, model::THLAdminPC& pc) {
  const core::TAdminPCFields fields = core::AdminPCFieldsFrom(pc);
  edtPCName->setText(ToQt(fields.PCName));
  chkIsMaster->setChecked(fields.IsMaster);
  chkCanReadWrite->setChecked(fields.CanReadWrite);
  const int result = exec();
  // As in the other dialogs, the console PC is written only on Accepted.
  if (result == QDialog::Accepted) core::ApplyAdminPCFields(Fields(), pc);
  return result;
}

core::TAdminPCFields TfrmAdminPCProperties::Fields() const {
  // Both check boxes are read straight from their checked state.
  return {FieldText(edtPCName->text()), chkIsMaster->isChecked(), chkCanReadWrite->isChecked()};
}

core::TCheckResult TfrmAdminPCProperties::CheckFields() { return core::CheckAdminPCFields(Fields()); }

}  // namespace harlune::ui
