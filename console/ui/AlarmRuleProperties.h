#pragma once
// The modal dialog in which the alarm rule of a job is edited: the sheet of the job's type with
// its limit, or the answer that raises the alarm. The rules live in
// console/core/AlarmRuleDialogRules.h; this is their view.

#include <cstdint>
#include <map>
#include <string>

#include "console/core/AlarmRuleDialogRules.h"
#include "console/model/HLAlarmRule.h"
#include "console/model/HLJob.h"
#include "console/ui/CheckedDialog.h"
#include "console/ui/MessageBoxes.h"

class QComboBox;
class QLabel;
class QSpinBox;
class QTabWidget;

namespace harlune::ui {

class TfrmAlarmRule : public TCheckedDialog {
  Q_OBJECT

 public:
  explicit TfrmAlarmRule(IMessageBoxes& boxes, QWidget* parent = nullptr);

  // Shows the rule of the job modally; only on OK writes the values back into the rule. Returns
  // the modal result (1 = OK).
  int Execute(int mode, const model::THLJob& job, model::THLAlarmRule& rule);

  // Makes the job type's sheet the active and only visible one; a type without a sheet (the
  // heartbeat) shows no page control, as its rule has nothing to edit.
  void ShowJobTypePage(int32_t jobType);

 protected:
  core::TCheckResult CheckFields() override { return std::nullopt; }  // the spin edits keep every limit in range

 private:
  QWidget* BuildSheet(const core::TAlarmRuleSheetInfo& sheet);
  QSpinBox* LimitSpinEdit(int32_t jobType) const;

  QLabel* lblTitleDesc = nullptr;
  QComboBox* cboJob = nullptr;
  QComboBox* cboPingFrequency = nullptr;
  QTabWidget* pcMain = nullptr;
  std::map<int32_t, QSpinBox*> LimitSpinEdits;  // by job type
};

}  // namespace harlune::ui
