#pragma once
// The modal dialog in which a job is added, edited or copied: its name, type, agent, interval,
// retry and notification switches, and the one field (or pair) of its check type on the sheet of
// that type. The rules live in console/core/JobDialogRules.h; this is their view.

#include <cstdint>
#include <functional>
#include <string>

#include "console/core/JobDialogRules.h"
#include "console/model/DBInterface.h"
#include "console/model/HLAdminCB.h"
#include "console/model/HLJob.h"
#include "console/ui/CheckedDialog.h"
#include "console/ui/MessageBoxes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace harlune::ui {

class TfrmJobProperties : public TCheckedDialog {
  Q_OBJECT

 public:
  // Runs the agent deployment from the add-agent button: the wizard with deployment kind 0 and
  // no PC name, user or password, and for a completed remote kind the deployment thread. True when
  // the wizard closed with OK, so that the agent list is reloaded.
  using TAddAgentHandler =
      std::function<bool(model::THLAdminCB& settings, model::TDBInterface& db, const std::string& thisComputerName)>;

  // Message boxes go through boxes, which must outlive the dialog.
  explicit TfrmJobProperties(IMessageBoxes& boxes, QWidget* parent = nullptr);

  // Without a handler the add-agent button stays disabled.
  void SetAddAgentHandler(TAddAgentHandler handler);

  // mode: 0 add, 1 edit, 2 copy. Fills the controls from the job, shows the dialog modally and
  // only on OK writes the values back into the job. Returns the modal result (1 = OK). Database
  // failures while opening are raised to the caller.
  int Execute(model::THLAdminCB& settings, int mode, model::TDBInterface& db, const std::string& thisComputerName,
              model::THLJob& job);

  // The control of that name ("edtName", "cboJobType", ...), nullptr when there is none.
  QWidget* Control(const std::string& name) const;

 protected:
  core::TCheckResult CheckFields() override;
  // Shows the SMTP notice when it is due; OK then closes the dialog.
  bool ConfirmOk() override;
  // The help keyword of the active sheet.
  std::string HelpPage() const override;

 private:
  void BuildControls();
  QWidget* BuildSheet(const core::TJobSheetInfo& sheet);

  void FillAgentsComboBox();
  void UpdateControls();
  void ShowSheet(core::TJobSheet sheet);

  core::TJobDialogValues ReadValues() const;
  void WriteValues(const core::TJobDialogValues& values);

  void btnAddAgentClick();
  void cboJobTypeCloseUp();
  void chkAccelerateOnFailureClick();
  void chkNotifyUsersOnFailureChange();

  TAddAgentHandler AddAgentHandler;

  // Kept for one run of Execute.
  model::THLAdminCB* Settings = nullptr;
  model::TDBInterface* DBInterface = nullptr;
  std::string ThisComputerName;
  int Mode = core::DialogModeAdd;
  core::TJobSheet ActiveSheet = core::TJobSheet::Start;

  QLineEdit* edtName = nullptr;
  QComboBox* cboJobType = nullptr;
  QComboBox* cboAssignedTo = nullptr;
  QToolButton* btnAddAgent = nullptr;
  QSpinBox* seRunEvery = nullptr;
  QComboBox* cboRunEveryFrequency = nullptr;
  QCheckBox* chkAccelerateOnFailure = nullptr;
  QSpinBox* seRunEveryXSecondsA = nullptr;
  QLabel* lblSeconds = nullptr;
  QCheckBox* chkNotifyUsersOnFailure = nullptr;
  QCheckBox* chkRenotifyOnFailure = nullptr;
  QSpinBox* seRenotifyEveryXMins = nullptr;
  QLabel* lblMinutes = nullptr;
  QComboBox* cboAlarmRule = nullptr;
  QCheckBox* chkHighAlert = nullptr;
  QTabWidget* pcMain = nullptr;

  // Sheet controls.
  QLineEdit* edtHost = nullptr;
  QSpinBox* sePingAttempts = nullptr;
  QLineEdit* deFolderSize = nullptr;
  QComboBox* cboDiskDrive = nullptr;
  QLineEdit* feFileSize = nullptr;
  QLineEdit* feFileMustExist = nullptr;
  QLineEdit* feFileMustNotExist = nullptr;
  QLineEdit* feFileAge = nullptr;
  QLineEdit* edtWebsite = nullptr;
  QLineEdit* edtAgent = nullptr;
  QLineEdit* edtService = nullptr;
  QLineEdit* edtHotfix = nullptr;
  QLineEdit* edtApplication = nullptr;
};

}  // namespace harlune::ui
