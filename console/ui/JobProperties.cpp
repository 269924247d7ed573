/*
 * Builds and runs the job properties dialog: a grid of fields common to every job, over a tab
 * control with one sheet per job type, of which only the active one is shown. Execute fills the
 * lists, loads the job's values through core helpers into the controls, runs the dialog modally
 * and, on acceptance, copies the controls' values back into the job. Most rules (the visible
 * sheet, the enabled states, the field checks, the SMTP notice) are computed by core functions
 * from a TJobDialogValues snapshot that ReadValues takes from the controls.
 */
#include "console/ui/JobProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "console/core/FieldColumns.h"
#include "console/core/SpinBounds.h"
#include "console/model/HLAlarmRule.h"
#include "console/ui/OneSheetTabs.h"
#include "console/ui/WholeNumberSpinBox.h"

namespace harlune::ui {

namespace {

using core::TJobSheet;

// Drop-down lists are not editable, so their text is always one of their items; the object name
// lets Control find them.
QComboBox* MakeDropDownList(QWidget* parent, const char* name) {
  auto* list = new QComboBox(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setEditable(false);
  return list;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, const char* name = nullptr) {
  auto* label = new QLabel(text, parent);
  if (name != nullptr) label->setObjectName(QString::fromLatin1(name));
  return label;
}

enum class TPathKind { File, Folder };

// An edit for a file or folder name with a button that opens the chooser; the edit carries the
// control's name and the text.
QLineEdit* AddPathRow(QWidget* sheet, QFormLayout* form, const QString& label, const char* name, TPathKind kind) {
  QLineEdit* edit = MakeEdit(sheet, name);
  auto* browse = new QToolButton(sheet);
  browse->setText(QStringLiteral("..."));
  // The edit is the connection's context, so the lambda goes with the edit. The chooser starts at
  // the edit's current text, and a cancelled chooser returns an empty string, which leaves the
  // text as it was.
  QObject::connect(browse, &QToolButton::clicked, edit, [edit, kind] {
    const QString chosen = kind == TPathKind::Folder ? QFileDialog::getExistingDirectory(edit, QString(), edit->text())
                                                     : QFileDialog::getOpenFileName(edit, QString(), edit->text());
    if (!chosen.isEmpty()) edit->setText(chosen);
  });
  auto* row = new QHBoxLayout;
  row->addWidget(edit, 1);
  row->addWidget(browse);
  form->addRow(label, row);
  return edit;
}

// A page holding only a wrapped note; the stretch under it keeps the note at the top.
QWidget* MakeNoteSheet(const QString& text) {
  auto* sheet = new QWidget;
  auto* layout = new QVBoxLayout(sheet);
  auto* note = new QLabel(text, sheet);
  note->setWordWrap(true);
  layout->addWidget(note);
  layout->addStretch(1);
  return sheet;
}

// findData gives -1 for a value that no item carries, which leaves the list with no selection
// rather than keeping the old one.
void SelectItemWithValue(QComboBox* list, int32_t value) { list->setCurrentIndex(list->findData(value)); }

// Gives none when nothing is selected, otherwise the selected item's data as an integer.
// ReadValues passes 0 for the job type and -1 for the run unit and the alarm rule.
int32_t SelectedValue(const QComboBox* list, int32_t none) {
  return list->currentIndex() < 0 ? none : list->currentData().toInt();
}

}  // namespace

// BuildControls must run before the focus call, since edtName is created there.
TfrmJobProperties::TfrmJobProperties(IMessageBoxes& boxes, QWidget* parent)
    : TCheckedDialog(boxes, "html/hs80.htm", parent) {
  setObjectName(QtText(core::kJobDialogForm));
  setWindowTitle(QStringLiteral("Job properties"));
  SetTitleBand(QStringLiteral("Job Properties"), QStringLiteral("Enter the details below, for this Job"));
  BuildControls();
  edtName->setFocus(Qt::OtherFocusReason);
}

// The add button is enabled only while a handler is set; an empty std::function disables it again.
void TfrmJobProperties::SetAddAgentHandler(TAddAgentHandler handler) {
  AddAgentHandler = std::move(handler);
  btnAddAgent->setEnabled(static_cast<bool>(AddAgentHandler));
}

// Lays out a four-column grid of the common fields, then the tab control of job-type sheets. The
// handlers are connected only at the end, so none fires while controls are still missing.
void TfrmJobProperties::BuildControls() {
  auto* grid = new QGridLayout;
  Body()->addLayout(grid);
  int row = 0;

  edtName = MakeEdit(this, "edtName");
  grid->addWidget(MakeLabel(this, QStringLiteral("Name")), row, 0);
  grid->addWidget(edtName, row++, 1, 1, 3);

  cboJobType = MakeDropDownList(this, "cboJobType");
  grid->addWidget(MakeLabel(this, QStringLiteral("Type")), row, 0);
  grid->addWidget(cboJobType, row++, 1, 1, 3);

  cboAssignedTo = MakeDropDownList(this, "cboAssignedTo");
  btnAddAgent = new QToolButton(this);
  btnAddAgent->setObjectName(QStringLiteral("btnAddAgent"));
  btnAddAgent->setText(QStringLiteral("+"));
  btnAddAgent->setToolTip(QStringLiteral("Add Agent"));
  btnAddAgent->setEnabled(false);
  grid->addWidget(MakeLabel(this, QStringLiteral("Agent")), row, 0);
  grid->addWidget(cboAssignedTo, row, 1, 1, 2);
  grid->addWidget(btnAddAgent, row++, 3);

  seRunEvery = MakeSpinEdit(this, "seRunEvery", core::kRunEveryBounds);
  cboRunEveryFrequency = MakeDropDownList(this, "cboRunEveryFrequency");
  grid->addWidget(MakeLabel(this, QStringLiteral("Run every")), row, 0);
  grid->addWidget(seRunEvery, row, 1);
  grid->addWidget(cboRunEveryFrequency, row++, 2, 1, 2);

  chkAccelerateOnFailure = new QCheckBox(QStringLiteral("On Failure, run this Job every"), this);
  chkAccelerateOnFailure->setObjectName(QStringLiteral("chkAccelerateOnFailure"));
  seRunEveryXSecondsA = MakeSpinEdit(this, "seRunEveryXSecondsA", core::kRetrySecondsBounds);
  lblSeconds = MakeLabel(this, QStringLiteral("seconds"), "lblSeconds");
  grid->addWidget(chkAccelerateOnFailure, row, 0, 1, 2);
  grid->addWidget(seRunEveryXSecondsA, row, 2);
  grid->addWidget(lblSeconds, row++, 3);

  chkNotifyUsersOnFailure = new QCheckBox(QStringLiteral("Notify users on failure"), this);
  chkNotifyUsersOnFailure->setObjectName(QStringLiteral("chkNotifyUsersOnFailure"));
  grid->addWidget(chkNotifyUsersOnFailure, row++, 0, 1, 4);

  // Whether this row is enabled is decided by core::UpdateJobControls, which UpdateControls reruns
  // each time the notify box changes.
  chkRenotifyOnFailure = new QCheckBox(QStringLiteral("Renotify on failure, every"), this);
  chkRenotifyOnFailure->setObjectName(QStringLiteral("chkRenotifyOnFailure"));
  seRenotifyEveryXMins = MakeSpinEdit(this, "seRenotifyEveryXMins", core::kRenotifyMinutesBounds);
  lblMinutes = MakeLabel(this, QStringLiteral("minutes"), "lblMinutes");
  grid->addWidget(chkRenotifyOnFailure, row, 0, 1, 2);
  grid->addWidget(seRenotifyEveryXMins, row, 2);
  grid->addWidget(lblMinutes, row++, 3);

  cboAlarmRule = MakeDropDownList(this, "cboAlarmRule");
  grid->addWidget(MakeLabel(this, QStringLiteral("Alarm Rule")), row, 0);
  grid->addWidget(cboAlarmRule, row++, 1, 1, 3);

  chkHighAlert = new QCheckBox(QStringLiteral("High Alert!"), this);
  chkHighAlert->setObjectName(QStringLiteral("chkHighAlert"));
  chkHighAlert->setToolTip(QStringLiteral("The Job will be highlighted with a red banner on failure."));
  grid->addWidget(chkHighAlert, row++, 0, 1, 4);

  pcMain = new QTabWidget(this);
  pcMain->setObjectName(QStringLiteral("pcMain"));
  // One tab per entry of core::JobSheets, in that order. ShowSheet selects a tab by the
  // TJobSheet's numeric value, so each sheet's position in that list must equal its enum value.
  for (const core::TJobSheetInfo& sheet : core::JobSheets()) {
    QWidget* page = BuildSheet(sheet);
    page->setObjectName(QString::fromUtf8(sheet.Name.data(), static_cast<qsizetype>(sheet.Name.size())));
    pcMain->addTab(page, QString::fromUtf8(sheet.Caption.data(), static_cast<qsizetype>(sheet.Caption.size())));
  }
  Body()->addWidget(pcMain, 1);

  // activated fires only on a user's choice, not on setCurrentIndex, so WriteValues can select the
  // job type without switching sheets mid-fill.
  connect(btnAddAgent, &QToolButton::clicked, this, &TfrmJobProperties::btnAddAgentClick);
  connect(cboJobType, &QComboBox::activated, this, &TfrmJobProperties::cboJobTypeCloseUp);
  connect(chkAccelerateOnFailure, &QCheckBox::toggled, this, &TfrmJobProperties::chkAccelerateOnFailureClick);
  connect(chkNotifyUsersOnFailure, &QCheckBox::toggled, this, &TfrmJobProperties::chkNotifyUsersOnFailureChange);
}

// Builds the page of one job sheet and, through the helper lambdas' reference parameters, sets the
// member pointer of each control on it. WriteValues and ReadValues use every one of those
// pointers, so each sheet with controls must appear in core::JobSheets.
QWidget* TfrmJobProperties::BuildSheet(const core::TJobSheetInfo& info) {
  const auto fileSheet = [](const char* name, QLineEdit*& edit) {
    auto* sheet = new QWidget;
    auto* form = new QFormLayout(sheet);
    edit = AddPathRow(sheet, form, QStringLiteral("File"), name, TPathKind::File);
    return sheet;
  };
  const auto editSheet = [](const QString& label, const char* name, QLineEdit*& edit) {
    auto* sheet = new QWidget;
    auto* form = new QFormLayout(sheet);
    edit = MakeEdit(sheet, name);
    form->addRow(label, edit);
    return sheet;
  };
  switch (info.Sheet) {
    case TJobSheet::PingProperties: {
      QWidget* sheet = editSheet(QStringLiteral("Host"), "edtHost", edtHost);
      sePingAttempts = MakeSpinEdit(sheet, "sePingAttempts", core::kPingAttemptsBounds);
      // editSheet gives its page a QFormLayout, which is what makes this cast valid; the ping
      // tries row goes under the host.
      static_cast<QFormLayout*>(sheet->layout())->addRow(QStringLiteral("Ping tries"), sePingAttempts);
      return sheet;
    }
    case TJobSheet::FolderSize: {
      auto* sheet = new QWidget;
      auto* form = new QFormLayout(sheet);
      deFolderSize = AddPathRow(sheet, form, QStringLiteral("Folder"), "deFolderSize", TPathKind::Folder);
      return sheet;
    }
    case TJobSheet::MemoryUseage:
      return MakeNoteSheet(QStringLiteral("A snapshot will be taken of the memory useage of the Agent PC"));
    case TJobSheet::Uptime:
      return MakeNoteSheet(QStringLiteral("The Uptime of the PC that the Agent is running on will be recorded"));
    case TJobSheet::CPUUseage:
      return MakeNoteSheet(QStringLiteral("A snapshot will be taken of the CPU useage of the Agent PC"));
    case TJobSheet::DiskFree: {
      auto* sheet = new QWidget;
      auto* form = new QFormLayout(sheet);
      cboDiskDrive = MakeDropDownList(sheet, "cboDiskDrive");
      // Items A to Z in order, so an item's index is its letter minus 'A': C is index 2.
      // WriteValues and ReadValues convert both ways by this rule.
      for (char letter = 'A'; letter <= 'Z'; ++letter) cboDiskDrive->addItem(QString(QChar::fromLatin1(letter)));
      form->addRow(QStringLiteral("Drive"), cboDiskDrive);
      return sheet;
    }
    case TJobSheet::FileSize: return fileSheet("feFileSize", feFileSize);
    case TJobSheet::FileMustExist: return fileSheet("feFileMustExist", feFileMustExist);
    case TJobSheet::FileMustNotExist: return fileSheet("feFileMustNotExist", feFileMustNotExist);
    case TJobSheet::FileAge: return fileSheet("feFileAge", feFileAge);
    case TJobSheet::CheckWebsite: {
      QWidget* sheet = editSheet(QStringLiteral("Website"), "edtWebsite", edtWebsite);
      static_cast<QFormLayout*>(sheet->layout())
          ->addRow(QString(), new QLabel(QStringLiteral("Note: must be full website e.g. https://www.example.com/"), sheet));
      return sheet;
    }
    case TJobSheet::AgentHeartbeat: return editSheet(QStringLiteral("Agent"), "edtAgent", edtAgent);
    case TJobSheet::Start: return MakeNoteSheet(QStringLiteral("Please select the Job Type, from the selection above."));
    case TJobSheet::Service: return editSheet(QStringLiteral("Service name"), "edtService", edtService);
    case TJobSheet::Hotfix: return editSheet(QStringLiteral("Hotfix number"), "edtHotfix", edtHotfix);
    case TJobSheet::Application: return editSheet(QStringLiteral("Application name"), "edtApplication", edtApplication);
  }
  // Reached only for a TJobSheet value that the switch does not list, and gives an empty page.
  return new QWidget;
}

// Binds the dialog to the settings, database and job for one run. The lists are cleared before
// they are refilled, so a second Execute does not duplicate their items. The job type can be
// chosen only in modes other than edit and copy.
int TfrmJobProperties::Execute(model::THLAdminCB& settings, int mode, model::TDBInterface& db,
                               const std::string& thisComputerName, model::THLJob& job) {
  Settings = &settings;
  DBInterface = &db;
  ThisComputerName = thisComputerName;
  Mode = mode;

  setWindowTitle(ToQt(core::JobDialogCaption(mode)));
  cboJobType->setEnabled(mode != core::DialogModeEdit && mode != core::DialogModeCopy);
  cboJobType->clear();
  for (const core::TListItem& item : core::JobTypeItems()) {
    cboJobType->addItem(QString::fromUtf8(item.Text.data(), static_cast<qsizetype>(item.Text.size())), item.Value);
  }
  cboRunEveryFrequency->clear();
  for (const core::TListItem& item : core::RunEveryUnitItems()) {
    cboRunEveryFrequency->addItem(QString::fromUtf8(item.Text.data(), static_cast<qsizetype>(item.Text.size())),
                                  item.Value);
  }
  FillAgentsComboBox();

  // The job's alarm rule is read from the database by the job's Id. It goes, with the job and the
  // agent names, to core, which builds the snapshot the controls are filled from.
  model::THLAlarmRule rule;
  DBInterface->GetAlarmRuleForJob(job.Id, rule);
  WriteValues(core::JobDialogValuesFrom(job, mode, core::AgentItems(DBInterface->AgentList), rule));
  // Sets the enabled states and the visible sheet from the values just written, since WriteValues
  // blocks the handlers that would otherwise do it.
  UpdateControls();
  edtName->setFocus(Qt::OtherFocusReason);

  // The job is changed only when the dialog is accepted; the result is returned either way.
  const int result = exec();
  if (result == QDialog::Accepted) core::CopyBackJobDialogValues(ReadValues(), Mode, job);
  return result;
}

// Looks a control up by object name among all of the dialog's descendants; nullptr when none has
// that name.
QWidget* TfrmJobProperties::Control(const std::string& name) const { return findChild<QWidget*>(ToQt(name)); }

// Reloads the agents from the database on each call, so one added meanwhile appears. The list is
// then left with no selection.
void TfrmJobProperties::FillAgentsComboBox() {
  DBInterface->LoadAgents();
  cboAssignedTo->clear();
  for (const std::string& name : core::AgentItems(DBInterface->AgentList)) cboAssignedTo->addItem(ToQt(name));
  cboAssignedTo->setCurrentIndex(-1);
}

void TfrmJobProperties::WriteValues(const core::TJobDialogValues& values) {
  // The controls are updated once, after every value is in.
  const QSignalBlocker accelerateBlocker(chkAccelerateOnFailure);
  // With toggled blocked on both boxes, their handlers cannot reset enabled states while later
  // controls still hold older values; Execute runs UpdateControls once afterwards.
  const QSignalBlocker notifyBlocker(chkNotifyUsersOnFailure);
  edtName->setText(ToQt(values.Name));
  SelectItemWithValue(cboJobType, values.JobType);
  // An agent name that is not in the list gives index -1, so the box is shown empty rather than
  // showing another agent.
  cboAssignedTo->setCurrentIndex(cboAssignedTo->findText(ToQt(values.AssignedTo), Qt::MatchExactly));
  seRunEvery->setValue(values.RunEvery);
  SelectItemWithValue(cboRunEveryFrequency, values.RunEveryUnit);
  edtAgent->setText(ToQt(values.HeartbeatAgent));
  edtApplication->setText(ToQt(values.Application));
  edtHost->setText(ToQt(values.Host));
  edtHotfix->setText(ToQt(values.Hotfix));
  sePingAttempts->setValue(values.PingAttempts);
  feFileSize->setText(ToQt(values.FileSize));
  feFileMustExist->setText(ToQt(values.FileMustExist));
  feFileMustNotExist->setText(ToQt(values.FileMustNotExist));
  feFileAge->setText(ToQt(values.FileAge));
  deFolderSize->setText(ToQt(values.Folder));
  edtService->setText(ToQt(values.Service));
  edtWebsite->setText(ToQt(values.Website));
  // kNoDriveLetter leaves the drive list unselected; any other letter maps to its item, so 'D'
  // becomes index 3.
  cboDiskDrive->setCurrentIndex(values.DriveLetter == core::kNoDriveLetter ? -1 : values.DriveLetter - 'A');
  chkAccelerateOnFailure->setChecked(values.AccelerateOnFailure);
  seRunEveryXSecondsA->setValue(values.RetrySeconds);
  chkNotifyUsersOnFailure->setChecked(values.NotifyOnFailure);
  chkRenotifyOnFailure->setChecked(values.RenotifyOnFailure);
  seRenotifyEveryXMins->setValue(values.RenotifyEveryMinutes);
  // After this the alarm rule list holds exactly one item, selected: the job's rule text, with its
  // id as the item's data.
  cboAlarmRule->clear();
  cboAlarmRule->addItem(ToQt(values.AlarmRuleText), values.AlarmRuleId);
  cboAlarmRule->setCurrentIndex(0);
  chkHighAlert->setChecked(values.HighAlert);
}

core::TJobDialogValues TfrmJobProperties::ReadValues() const {
  core::TJobDialogValues values;
  values.Name = FieldText(edtName->text());
  values.JobType = SelectedValue(cboJobType, 0);
  values.AssignedTo = FieldText(cboAssignedTo->currentText());
  values.RunEvery = seRunEvery->value();
  values.RunEveryUnit = SelectedValue(cboRunEveryFrequency, -1);
  values.AccelerateOnFailure = chkAccelerateOnFailure->isChecked();
  values.RetrySeconds = seRunEveryXSecondsA->value();
  values.NotifyOnFailure = chkNotifyUsersOnFailure->isChecked();
  values.RenotifyOnFailure = chkRenotifyOnFailure->isChecked();
  values.RenotifyEveryMinutes = seRenotifyEveryXMins->value();
  values.HighAlert = chkHighAlert->isChecked();
  values.Host = FieldText(edtHost->text());
  values.PingAttempts = sePingAttempts->value();
  values.Folder = FieldText(deFolderSize->text());
  const int drive = cboDiskDrive->currentIndex();
  // With no selection the letter becomes kNoDriveLetter; index 3 gives 'D'.
  values.DriveLetter = drive < 0 ? core::kNoDriveLetter : static_cast<char>('A' + drive);
  values.FileSize = FieldText(feFileSize->text());
  values.FileMustExist = FieldText(feFileMustExist->text());
  values.FileMustNotExist = FieldText(feFileMustNotExist->text());
  values.FileAge = FieldText(feFileAge->text());
  values.Website = FieldText(edtWebsite->text());
  values.HeartbeatAgent = FieldText(edtAgent->text());
  values.Service = FieldText(edtService->text());
  values.Hotfix = FieldText(edtHotfix->text());
  values.Application = FieldText(edtApplication->text());
  values.AlarmRuleText = FieldText(cboAlarmRule->currentText());
  values.AlarmRuleId = SelectedValue(cboAlarmRule, -1);
  return values;
}

void TfrmJobProperties::UpdateControls() {
  core::TJobDialogValues values = ReadValues();
  const core::TJobControlState state = core::UpdateJobControls(values);
  seRunEveryXSecondsA->setEnabled(state.RetryEnabled);
  lblSeconds->setEnabled(state.RetryEnabled);
  chkRenotifyOnFailure->setEnabled(state.RenotifyEnabled);
  seRenotifyEveryXMins->setEnabled(state.RenotifyEnabled);
  lblMinutes->setEnabled(state.RenotifyEnabled);
  ShowSheet(state.Sheet);
  edtAgent->setText(ToQt(values.HeartbeatAgent));
}

void TfrmJobProperties::ShowSheet(TJobSheet sheet) {
  // ActiveSheet is recorded for HelpPage, so the help opened follows the sheet on screen.
  ShowOnlySheet(*pcMain, static_cast<int>(sheet));
  ActiveSheet = sheet;
}

core::TCheckResult TfrmJobProperties::CheckFields() { return core::CheckJobDialogValues(ReadValues()); }

// Shows the notice that core derives from the values and the SMTP server, if the notice is
// non-empty. It always returns true, so the notice never stops OK.
bool TfrmJobProperties::ConfirmOk() {
  const std::string notice = core::SmtpNotice(ReadValues(), Settings->GetSMTPServer());
  if (!notice.empty()) Boxes.Information(notice);
  return true;
}

// A sheet whose help number is 50 opens html/hs50.htm.
std::string TfrmJobProperties::HelpPage() const {
  return "html/hs" + std::to_string(core::SheetInfo(ActiveSheet).HelpNumber) + ".htm";
}

// Without a handler the click does nothing. The handler gets the settings, database and computer
// name that Execute stored; when it returns true the agent list is reloaded, which clears its
// selection.
void TfrmJobProperties::btnAddAgentClick() {
  if (!AddAgentHandler) return;
  if (AddAgentHandler(*Settings, *DBInterface, ThisComputerName)) FillAgentsComboBox();
}

// Runs only on a user's choice of job type, and switches to the sheet that core picks for it.
void TfrmJobProperties::cboJobTypeCloseUp() { UpdateControls(); }

void TfrmJobProperties::chkAccelerateOnFailureClick() {
  seRunEveryXSecondsA->setEnabled(chkAccelerateOnFailure->isChecked());
  lblSeconds->setEnabled(chkAccelerateOnFailure->isChecked());
}

// The full update runs here because the renotify row's enabled state is part of what core computes
// from the values.
void TfrmJobProperties::chkNotifyUsersOnFailureChange() { UpdateControls(); }

}  // namespace harlune::ui
