// How the main window announces alarms, and the OK gauge.
#include <QApplication>
#include <QSignalBlocker>

#include "console/core/ListTexts.h"
#include "console/core/OkGauge.h"
#include "console/ui/MainWindow.h"

namespace harlune::ui {

namespace {

// Wraps QString::fromStdString, which reads the std::string bytes as UTF-8, so every caption and
// row text below goes through the same conversion.
QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void TfrmMain::DisplayAlarms() {
  // Without an open database nothing is touched, so the status panel, captions, icon and list keep
  // whatever they last showed.
  if (!AdminCore->DatabaseOpen()) return;
  const model::THLAlarmList& alarms = AdminCore->CachedAlarms();
  // The indicator is given the cached alarms and a lookup from job id to job name, and its result
  // supplies every caption, balloon, flash and icon choice that follows.
  const core::TAlarmIndication indication =
      AlarmIndicator.Update(alarms, [this](int32_t jobId) { return AdminCore->JobName(jobId); });
  // The count is read back only after Update, so the core holds the figure of this pass.
  AdminCore->LastAlarmCount = AlarmIndicator.LastAlarmCount();

  SetStatusPanelText(3, indication.StatusText);
  pcMain->setTabText(core::PageAlarms, Text(indication.PageCaption));
  SpkTBMain->SetTabCaption(core::TabAlarms, Text(indication.RibbonCaption));
  // The balloon needs a tray as well as the indicator's say-so; with no tray it is skipped.
  if (indication.ShowBalloon && Tray) Tray->ShowWarningBalloon(Text(indication.BalloonTitle), Text(indication.BalloonText));
  if (indication.Flash) QApplication::alert(this);
  if (indication.IconNumber > 0) {
    // An IconNumber of zero or less, or an icon file that does not load, leaves the window icon as
    // it was.
    if (const auto icon = LoadAlarmIconFile(indication.IconNumber)) QApplication::setWindowIcon(*icon);
  }

  // The job rows draw their alarm image from the alarm cache, which has just been reloaded.
  if (BindJobModels()) {
    JobModel->CachesReloaded();
    LiveModel->CachesReloaded();
  }

  // While the blocker lives, lvAlarms emits no signals during the clear and the refill;
  // KeepSelection then selects SelectedAlarmId again.
  const QSignalBlocker blocker(lvAlarms);
  lvAlarms->clear();
  // One style, font and brush are built once and applied to every cell of every alarm row.
  const core::TRowStyle style = core::AlarmRowStyle();
  QFont bold = lvAlarms->font();
  bold.setBold(style.Bold);
  const QBrush colour{QColor::fromRgb(style.ForegroundColour.Rgb24())};
  const model::TDateTimeTextContext context = model::TDateTimeTextContext::System();
  for (const model::THLAlarm& alarm : alarms) {
    const core::TAlarmRowTexts texts =
        core::AlarmRowTexts(alarm, AdminCore->JobName(alarm.JobId), AdminCore->JobType(alarm.JobId), context);
    auto* item = new QTreeWidgetItem(lvAlarms, {Text(texts.Generated), Text(texts.JobName), Text(texts.Info)});
    // Each row keeps its alarm id under Qt::UserRole + 1 of column 0.
    item->setData(0, Qt::UserRole + 1, alarm.Id);
    item->setIcon(0, SmallImages.Icon(style.Image));
    // A negative JobImage leaves the job column without an icon.
    if (texts.JobImage >= 0) item->setIcon(1, SmallImages.Icon(texts.JobImage));
    for (int column = 0; column < item->columnCount(); ++column) {
      item->setFont(column, bold);
      item->setForeground(column, colour);
    }
  }
  KeepSelection(lvAlarms, AdminCore->SelectedAlarmId);
}

void TfrmMain::UpdateJobsOKLabel() {
  if (!AdminCore->DatabaseOpen()) return;
  // The gauge percentage is computed from the cached jobs, so it is only as current as that cache.
  lblJobsOK->SetPercentage(core::JobsOKPercentage(AdminCore->CachedJobs()));
}

}  // namespace harlune::ui
