/*
 * Builds the alarm rule dialog's tab sheets from core::AlarmRuleSheets, one tab per entry in that
 * order. The ping sheet also gets a frequency combo, and each sheet whose job type descriptor has
 * a Limit gets a spin box; these spin boxes are kept in a map by job type. Execute fills the
 * fields from core::AlarmRuleDialogValuesFrom, shows only the job type's sheet and runs modally.
 * On OK it passes the values, with the spin box's limit, to core::CopyBackAlarmRule.
 */
#include "console/ui/AlarmRuleProperties.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <string>

#include "console/core/JobTypeDescriptors.h"
#include "console/ui/OneSheetTabs.h"
#include "console/ui/WholeNumberSpinBox.h"
#include "protocol/Protocol.h"

namespace harlune::ui {

namespace {

QString FromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

TfrmAlarmRule::TfrmAlarmRule(IMessageBoxes& boxes, QWidget* parent) : TCheckedDialog(boxes, "html/hs330.htm", parent) {
  setObjectName(QStringLiteral("frmAlarmRule"));
  setWindowTitle(QStringLiteral("Alarm Rules"));
  SetTitleBand(QStringLiteral("Alarm Rule"), QString());
  // The title band's description label is found by the name MakeTitleBand gives it and then
  // renamed. Execute sets its text.
  lblTitleDesc = findChild<QLabel*>(QStringLiteral("lblDescription"));
  lblTitleDesc->setObjectName(QStringLiteral("lblTitleDesc"));

  auto* jobRow = new QHBoxLayout;
  jobRow->addWidget(new QLabel(QStringLiteral("Create an Alarm Rule based on Job:"), this));
  cboJob = new QComboBox(this);
  cboJob->setObjectName(QStringLiteral("cboJob"));
  jobRow->addWidget(cboJob, 1);
  Body()->addLayout(jobRow);

  pcMain = new QTabWidget(this);
  pcMain->setObjectName(QStringLiteral("pcMain"));
  for (const core::TAlarmRuleSheetInfo& sheet : core::AlarmRuleSheets()) {
    pcMain->addTab(BuildSheet(sheet), FromView(sheet.Caption));
  }
  // The dialog starts on the last sheet. Execute then picks the job type's sheet through
  // ShowJobTypePage.
  pcMain->setCurrentIndex(pcMain->count() - 1);
  Body()->addWidget(pcMain, 1);
}

QWidget* TfrmAlarmRule::BuildSheet(const core::TAlarmRuleSheetInfo& info) {
  auto* sheet = new QWidget;
  sheet->setObjectName(FromView(info.Name));
  auto* layout = new QVBoxLayout(sheet);
  layout->addWidget(new QLabel(FromView(info.Text), sheet));
  const int32_t jobType = core::AlarmRuleSheetJobType(info);
  // Only a sheet of the ping job type gets the frequency combo.
  if (jobType == protocol::jobtype::Ping) {
    cboPingFrequency = new QComboBox(sheet);
    cboPingFrequency->setObjectName(QStringLiteral("cboPingFrequency"));
    layout->addWidget(cboPingFrequency);
  }
  // A spin box is added only when the job type has a descriptor and that descriptor has a Limit.
  // The descriptor's bounds become the spin box's range.
  if (const core::TJobTypeDescriptor* type = core::FindJobTypeDescriptor(jobType); type != nullptr && type->Limit) {
    const core::TSpinBounds& bounds = type->Limit->Bounds;
    auto* row = new QHBoxLayout;
    QSpinBox* spin = MakeSpinEdit(sheet, std::string(info.SpinName).c_str(), bounds);
    row->addWidget(spin);
    row->addWidget(new QLabel(FromView(info.Unit), sheet));
    row->addStretch(1);
    layout->addLayout(row);
    // Assignment into the map means a later sheet with the same job type would replace the earlier
    // spin box.
    LimitSpinEdits[jobType] = spin;
  }
  layout->addStretch(1);
  return sheet;
}

QSpinBox* TfrmAlarmRule::LimitSpinEdit(int32_t jobType) const {
  const auto found = LimitSpinEdits.find(jobType);
  // Returns nullptr for a job type that has no limit spin box.
  return found == LimitSpinEdits.end() ? nullptr : found->second;
}

int TfrmAlarmRule::Execute(int mode, const model::THLJob& job, model::THLAlarmRule& rule) {
  lblTitleDesc->setText(FromView(core::kAlarmRuleTitleDesc));
  const core::TAlarmRuleDialogValues values = core::AlarmRuleDialogValuesFrom(mode, job, rule);
  // Clearing first stops a second Execute from keeping the previous job's item.
  cboPingFrequency->clear();
  if (!values.PingItem.empty()) {
    cboPingFrequency->addItem(ToQt(values.PingItem));
    cboPingFrequency->setCurrentIndex(0);
  }
  QSpinBox* limit = LimitSpinEdit(job.JobType);
  if (limit != nullptr) limit->setValue(values.Limit);
  cboJob->clear();
  cboJob->addItem(ToQt(values.JobItem));
  // An index of -1 leaves the single job item unselected when the values say it is not chosen.
  cboJob->setCurrentIndex(values.JobSelected ? 0 : -1);
  ShowJobTypePage(job.JobType);

  const int result = exec();
  if (result == QDialog::Accepted) {
    // Starts from the values read before exec, so only the limit is taken from the dialog; the
    // combos are not read back.
    core::TAlarmRuleDialogValues chosen = values;
    if (limit != nullptr) chosen.Limit = limit->value();
    core::CopyBackAlarmRule(chosen, job, rule);
  }
  return result;
}

void TfrmAlarmRule::ShowJobTypePage(int32_t jobType) {
  const core::TAlarmRuleSheetInfo* sheet = core::AlarmRuleSheetForJobType(jobType);
  pcMain->setVisible(sheet != nullptr);
  if (sheet == nullptr) return;
  // The sheet's index is its offset in the AlarmRuleSheets array. This matches its tab index
  // because the constructor added one tab per entry in the same order.
  const int active = static_cast<int>(sheet - core::AlarmRuleSheets().data());
  ShowOnlySheet(*pcMain, active);
}

}  // namespace harlune::ui
