// The window's place, splitters, column widths, chart range and last filter in the settings file.
#include <QSplitter>

#include <vector>

#include "console/ui/MainWindow.h"

namespace harlune::ui {

namespace {

struct TColumnSetting {
  int32_t& Width;
  QTreeView* List;
  int Column;
};

struct TSplitterSetting {
  int32_t& Position;
  QSplitter* Splitter;
};

void SetFirstPane(QSplitter* splitter, int32_t position) {
  QList<int> sizes = splitter->sizes();
  if (sizes.size() < 2) return;
  const int total = std::max(sizes[0] + sizes[1], position + 1);
  sizes[0] = position;
  sizes[1] = total - position;
  splitter->setSizes(sizes);
}

}  // namespace

static std::vector<TColumnSetting> ColumnSettings(model::THLAdminCB& s, QTreeView* jobs, QTreeView* log, QTreeView* agents,
                                           QTreeView* rules, QTreeView* alarms, QTreeView* users) {
  return {{s.lvJobsCWJobName, jobs, 0},       {s.lvJobsCWJobType, jobs, 1},     {s.lvJobsCWFrequency, jobs, 2},
          {s.lvJobsCWLastRun, jobs, 3},       {s.lvJobsCWNextRun, jobs, 4},     {s.lvJobsCWAssignedTo, jobs, 5},
          {s.lvLogCWTime, log, 0},            {s.lvLogCWDetails, log, 1},       {s.lvAgentsCWAgentName, agents, 0},
          {s.lvAgentsCWKnownAs, agents, 1},   {s.lvAgentsCWVersion, agents, 2}, {s.lvAgentsCWLogging, agents, 3},
          {s.lvAlarmRulesCWJobName, rules, 0}, {s.lvAlarmsCWGenerated, alarms, 0}, {s.lvAlarmsCWJob, alarms, 1},
          {s.lvUsersCWLogin, users, 0},       {s.lvUsersCWName, users, 1},      {s.lvUsersCWEmail, users, 2}};
}

static std::vector<TSplitterSetting> SplitterSettings(model::THLAdminCB& s, QSplitter* filter, QSplitter* horizontal,
                                                    QSplitter* vertical, QSplitter* diskFree) {
  return {{s.SplitBarFilterPos, filter}, {s.SplitBarHPos, horizontal}, {s.SplitBarVPos, vertical},
          {s.SplitDiskFreePos, diskFree}};
}

void TfrmMain::RestoreLayout() {
  model::THLAdminCB& settings = *AdminCore->Settings;
  settings.ReadSettings();
  resize(settings.FormWidth, settings.FormHeight);
  move(settings.FormLeft, settings.FormTop);
  AdminCore->GraphRange = settings.GraphHist;
  AdminCore->SelectedFilterId = settings.LastSelectedFilter;
  BindJobModels();
  for (const TColumnSetting& column : ColumnSettings(settings, lvJobs, lvLog, lvAgents, lvAlarmRules, lvAlarms, lvUsers)) {
    column.List->setColumnWidth(column.Column, column.Width);
  }
  const std::vector<TSplitterSetting> splitters =
      SplitterSettings(settings, psFilter, psHorizontal, psVertical, nbGraph->DiskSplitter());
  for (const TSplitterSetting& splitter : splitters) SetFirstPane(splitter.Splitter, splitter.Position);
}

void TfrmMain::SaveLayout() {
  model::THLAdminCB& settings = *AdminCore->Settings;
  settings.ReadSettings();
  const std::vector<TSplitterSetting> splitters =
      SplitterSettings(settings, psFilter, psHorizontal, psVertical, nbGraph->DiskSplitter());
  for (const TSplitterSetting& splitter : splitters) splitter.Position = splitter.Splitter->sizes().value(0);
  // The corner of the frame, as move() takes it back, so the window does not creep down by its
  // title bar at every start.
  settings.FormHeight = height();
  settings.FormLeft = x();
  settings.FormTop = y();
  settings.FormWidth = width();
  for (const TColumnSetting& column : ColumnSettings(settings, lvJobs, lvLog, lvAgents, lvAlarmRules, lvAlarms, lvUsers)) {
    column.Width = column.List->columnWidth(column.Column);
  }
  settings.LastSelectedFilter = AdminCore->SelectedFilterId;
  settings.GraphHist = AdminCore->GraphRange;
  settings.WriteSettings();
}

}  // namespace harlune::ui
