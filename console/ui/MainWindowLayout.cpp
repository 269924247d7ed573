// The window's place, splitters, column widths, chart range and last filter in the settings file.
#include <QHeaderView>
#include <QStyle>

#include <algorithm>
#include <vector>

#include "console/core/WindowLayout.h"
#include "console/ui/MainWindow.h"

namespace harlune::ui {

namespace {

using B = model::THLAdminCB;

// Times of day whose texts are the widest the log shows, in a 24-hour and a 12-hour format.
constexpr model::TDateTime kWideTimes[] = {23.0 / 24 + 59.0 / 1440 + 59.0 / 86400, 12.0 / 24 + 59.0 / 1440 + 59.0 / 86400};

}  // namespace

struct TfrmMain::TColumnSetting {
  int32_t B::*Width;
  QTreeView* List;
  int Column;
};

struct TfrmMain::TSplitterSetting {
  int32_t B::*Position;
  TStoredSplitter* Splitter;
};

std::vector<TfrmMain::TColumnSetting> TfrmMain::ColumnSettings() const {
  return {{&B::lvJobsCWJobName, lvJobs, 0},       {&B::lvJobsCWJobType, lvJobs, 1},
          {&B::lvJobsCWFrequency, lvJobs, 2},     {&B::lvJobsCWLastRun, lvJobs, 3},
          {&B::lvJobsCWNextRun, lvJobs, 4},       {&B::lvJobsCWAssignedTo, lvJobs, 5},
          {&B::lvLogCWTime, lvLog, 0},            {&B::lvLogCWDetails, lvLog, 1},
          {&B::lvAgentsCWAgentName, lvAgents, 0}, {&B::lvAgentsCWKnownAs, lvAgents, 1},
          {&B::lvAgentsCWVersion, lvAgents, 2},   {&B::lvAgentsCWLogging, lvAgents, 3},
          {&B::lvAlarmRulesCWJobName, lvAlarmRules, 0}, {&B::lvAlarmsCWGenerated, lvAlarms, 0},
          {&B::lvAlarmsCWJob, lvAlarms, 1},       {&B::lvUsersCWLogin, lvUsers, 0},
          {&B::lvUsersCWName, lvUsers, 1},        {&B::lvUsersCWEmail, lvUsers, 2}};
}

std::vector<TfrmMain::TSplitterSetting> TfrmMain::SplitterSettings() const {
  return {{&B::SplitBarFilterPos, StoredSplitters[0]},
          {&B::SplitBarHPos, StoredSplitters[1]},
          {&B::SplitBarVPos, StoredSplitters[2]},
          {&B::SplitDiskFreePos, StoredSplitters[3]}};
}

int TfrmMain::LogTimeTextNeeds() const {
  const QFontMetrics metrics = lvLog->fontMetrics();
  int widest = 0;
  for (const model::TDateTime time : kWideTimes) {
    widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(AdminCore->LogList().TimeTextOf(time))));
  }
  // The row image (of the log's image list) beside the text, and the cell's margins on both sides
  // and between them.
  const int margin = lvLog->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lvLog) + 1;
  return widest + SmallImages.Size() + 4 * margin;
}

int TfrmMain::ColumnTextNeeds(const QTreeView& list, int column) const {
  const int caption = list.header()->sectionSizeHint(column);
  if (&list != lvLog) return caption;  // a list's columns come back as the user left them, never collapsed
  // The log's lines: what the delegate asks for the rows it holds (public only on the item
  // view's own face), and any time of day.
  const QAbstractItemView& rows = list;
  const int needs = std::max(caption, rows.sizeHintForColumn(column));
  return column == core::TLogList::TimeColumn ? std::max(needs, LogTimeTextNeeds()) : needs;
}

void TfrmMain::FitLogColumns(int row) {
  for (const int column : {static_cast<int>(core::TLogList::TimeColumn), static_cast<int>(core::TLogList::DetailsColumn)}) {
    const int needs = lvLog->sizeHintForIndex(LogProxy->index(row, column)).width();
    if (needs > lvLog->columnWidth(column)) lvLog->setColumnWidth(column, needs);
  }
}

void TfrmMain::RestoreLayout() {
  model::THLAdminCB& settings = *AdminCore->Settings;
  settings.ReadSettings();
  resize(settings.FormWidth, settings.FormHeight);
  move(settings.FormLeft, settings.FormTop);
  AdminCore->GraphRange = settings.GraphHist;
  AdminCore->SelectedFilterId = settings.LastSelectedFilter;
  BindJobModels();
  const model::THLAdminCB defaults;
  for (const TColumnSetting& column : ColumnSettings()) {
    column.List->setColumnWidth(column.Column,
                                core::RestoredColumnWidth(settings.*column.Width, defaults.*column.Width,
                                                          ColumnTextNeeds(*column.List, column.Column)));
  }
  for (const TSplitterSetting& splitter : SplitterSettings()) {
    splitter.Splitter->Restore(settings.*splitter.Position, defaults.*splitter.Position);
  }
}

void TfrmMain::SaveLayout() {
  model::THLAdminCB& settings = *AdminCore->Settings;
  settings.ReadSettings();
  for (const TSplitterSetting& splitter : SplitterSettings()) {
    settings.*splitter.Position = splitter.Splitter->Saved(settings.*splitter.Position);
  }
  // The corner of the frame, as move() takes it back, so the window does not creep down by its
  // title bar at every start.
  settings.FormHeight = height();
  settings.FormLeft = x();
  settings.FormTop = y();
  settings.FormWidth = width();
  for (const TColumnSetting& column : ColumnSettings()) settings.*column.Width = column.List->columnWidth(column.Column);
  settings.LastSelectedFilter = AdminCore->SelectedFilterId;
  settings.GraphHist = AdminCore->GraphRange;
  settings.WriteSettings();
}

}  // namespace harlune::ui
