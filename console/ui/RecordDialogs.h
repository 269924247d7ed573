#pragma once
// The small record dialogs: agent, filter and console PC. Each fills its fields from the record
// the caller owns, shows itself modally and, on OK only, copies the trimmed values back.

#include <QCheckBox>
#include <QLineEdit>

#include "console/core/RecordDialogRules.h"
#include "console/ui/CheckedDialog.h"

namespace harlune::ui {

class TfrmAgentProperties : public TCheckedDialog {
  Q_OBJECT
 public:
  explicit TfrmAgentProperties(IMessageBoxes& boxes, QWidget* parent = nullptr);
  // mode: 0 add, 1 edit, 2 copy; returns the modal result.
  int Execute(int mode, model::THLAgent& agent);

 private:
  core::TCheckResult CheckFields() override;
  core::TAgentFields Fields() const;

  QLineEdit* edtAgentName;
  QLineEdit* edtKnownAs;
  QLineEdit* edtMACAddress;
};

class TfrmFilterProperties : public TCheckedDialog {
  Q_OBJECT
 public:
  explicit TfrmFilterProperties(IMessageBoxes& boxes, QWidget* parent = nullptr);
  // The mode does not change the dialog.
  int Execute(int mode, model::THLFilter& filter);

 private:
  core::TCheckResult CheckFields() override;

  QLineEdit* edtFilter;
};

class TfrmAdminPCProperties : public TCheckedDialog {
  Q_OBJECT
 public:
  explicit TfrmAdminPCProperties(IMessageBoxes& boxes, QWidget* parent = nullptr);
  // The mode does not change the dialog.
  int Execute(int mode, model::THLAdminPC& pc);

 private:
  core::TCheckResult CheckFields() override;
  core::TAdminPCFields Fields() const;

  QLineEdit* edtPCName;
  QCheckBox* chkIsMaster;
  QCheckBox* chkCanReadWrite;
};

}  // namespace harlune::ui
