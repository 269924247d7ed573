// The job list, the live view and the side lists: their fills, check boxes, selections and pages.
#include <QSignalBlocker>


#include "console/core/JobFilter.h"
#include "console/core/ListTexts.h"
#include "console/ui/MainWindow.h"
#include "console/ui/MainWindowRuleRows.h"

namespace harlune::ui {

namespace {

// The size is passed explicitly because a string_view need not end in a null character, so the
// conversion never reads past the view.
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Each row keeps its record Id under this role in column 0, apart from the cell texts, so renaming
// a cell never changes which record a row stands for.
constexpr int kIdRole = Qt::UserRole + 1;

// The item is appended as a top-level row and is owned by the list. A negative image leaves the
// row without an icon, which the alarm-rule list uses to put its icon in column 1 instead.
QTreeWidgetItem* NewRow(QTreeWidget* list, int32_t id, const QStringList& cells, int32_t image, const TImageList& images) {
  auto* item = new QTreeWidgetItem(list, cells);
  item->setData(0, kIdRole, id);
  if (image >= 0) item->setIcon(0, images.Icon(image));
  return item;
}

// A null item gives kNoSelection, so a handler that finds no reported row clears the remembered
// Id.
int32_t RowId(const QTreeWidgetItem* item) { return item ? item->data(0, kIdRole).toInt() : core::kNoSelection; }

// The row whose selection the list's handler reports: the current row when it is selected, else
// the first selected one; none when nothing is selected.
QTreeWidgetItem* ReportedRow(QTreeWidget* list) {
  // With several rows selected, the focused row wins when it is among them; otherwise the first
  // entry of selectedItems() is used.
  QTreeWidgetItem* current = list->currentItem();
  if (current && current->isSelected()) return current;
  const QList<QTreeWidgetItem*> selected = list->selectedItems();
  return selected.isEmpty() ? nullptr : selected.front();
}

// Selects the first row of the Id, which runs the list's selection handler; none: nothing.
void SelectRowOf(QTreeWidget* list, int32_t id) {
  // Only top-level rows are searched and the first match wins. When no row carries the Id, the
  // selection is left as it was.
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    if (RowId(item) == id) {
      list->setCurrentItem(item);
      item->setSelected(true);
      return;
    }
  }
}

}  // namespace

// Ids come back in row order. With highlightedOnly false, every row is listed, which is how
// callers check whether a remembered Id still has a row.
std::vector<int32_t> TfrmMain::ListRowIds(const QTreeWidget* list, bool highlightedOnly) const {
  std::vector<int32_t> ids;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = list->topLevelItem(i);
    if (!highlightedOnly || item->isSelected()) ids.push_back(RowId(item));
  }
  return ids;
}

// Returns an empty vector until BindJobModels has created the models. Ids are read from JobModel
// by row number.
std::vector<int32_t> TfrmMain::JobRowIds(bool highlightedOnly) const {
  std::vector<int32_t> ids;
  if (!JobModel) return ids;
  if (highlightedOnly) {
    for (const QModelIndex& index : lvJobs->selectionModel()->selectedRows()) ids.push_back(JobModel->JobIdAt(index.row()));
  } else {
    for (int row = 0; row < JobModel->rowCount(); ++row) ids.push_back(JobModel->JobIdAt(row));
  }
  return ids;
}

// Signals are blocked while reselecting, so the list's selection handler does not run for a
// refill. The remembered Id is then checked against every row and becomes kNoSelection when its
// row is gone. Action enabling is refreshed last because it depends on that result.
void TfrmMain::KeepSelection(QTreeWidget* list, int32_t& rememberedId) {
  {
    const QSignalBlocker blocker(list);
    SelectRowOf(list, rememberedId);
  }
  rememberedId = core::SelectionHeldBy(rememberedId, ListRowIds(list, false));
  UpdateActionEnabling();
}

// Returns false while the database is closed. Models are rebuilt only when the cached job list is
// a different object, so changes inside the same list reuse the bound models. The proxies are
// detached first so that neither refers to a model while the make_unique assignments destroy it.
// Only the job list gets check boxes and the toggle connection; the live view has neither.
bool TfrmMain::BindJobModels() {
  if (!AdminCore->DatabaseOpen()) return false;
  const model::THLJobList& jobs = AdminCore->CachedJobs();
  if (&jobs == ModelsBoundTo) return true;
  const model::THLAlarmList& alarms = AdminCore->CachedAlarms();
  JobProxy->setSourceModel(nullptr);
  LiveProxy->setSourceModel(nullptr);
  JobModel = std::make_unique<core::TJobListModel>(core::TJobListKind::JobList, jobs, alarms);
  LiveModel = std::make_unique<core::TJobListModel>(core::TJobListKind::LiveView, jobs, alarms);
  JobModel->SetCheckBoxesShown(ListCheckBoxes);
  connect(JobModel.get(), &core::TJobListModel::JobCheckToggled, this, &TfrmMain::JobCheckToggled);
  JobProxy->setSourceModel(JobModel.get());
  LiveProxy->setSourceModel(LiveModel.get());
  const auto columns = core::JobListColumns();
  for (std::size_t i = 0; i < columns.size(); ++i) lvJobs->setColumnWidth(static_cast<int>(i), columns[i].Width);
  ModelsBoundTo = &jobs;
  return true;
}

void TfrmMain::ConnectLists() {
  connect(lvJobs->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TfrmMain::JobSelectionChanged);
  // An unset hook is skipped, so a double-click before the hooks are installed does nothing.
  connect(lvJobs, &QAbstractItemView::doubleClicked, this, [this] { if (EditHooks.EditJob) EditHooks.EditJob(); });
  connect(lvAgents, &QTreeWidget::itemSelectionChanged, this, &TfrmMain::AgentSelectionChanged);
  connect(lvAlarms, &QTreeWidget::itemSelectionChanged, this, &TfrmMain::AlarmSelectionChanged);
  connect(lvAlarmRules, &QTreeWidget::itemSelectionChanged, this, &TfrmMain::AlarmRuleSelectionChanged);
  connect(lvUsers, &QTreeWidget::itemSelectionChanged, this, &TfrmMain::UserSelectionChanged);
  connect(lvUsers, &QTreeWidget::itemChanged, this, &TfrmMain::UserItemChanged);
  connect(lvFilters, &QTreeWidget::itemSelectionChanged, this, &TfrmMain::FilterSelectionChanged);
  // The lambda captures a pointer to a hook member and reads that member at click time, so a hook
  // assigned after ConnectLists still runs.
  const auto hook = [this](std::function<void()> TMainWindowHooks::*member) {
    return [this, member] { if (EditHooks.*member) (EditHooks.*member)(); };
  };
  connect(lvAgents, &QTreeWidget::itemDoubleClicked, this, hook(&TMainWindowHooks::EditAgent));
  connect(lvAlarmRules, &QTreeWidget::itemDoubleClicked, this, hook(&TMainWindowHooks::EditAlarmRule));
  connect(lvUsers, &QTreeWidget::itemDoubleClicked, this, hook(&TMainWindowHooks::EditUser));
  connect(lvFilters, &QTreeWidget::itemDoubleClicked, this, hook(&TMainWindowHooks::EditFilter));
}

// ---- Pages ----

void TfrmMain::ShowPageMode(int32_t mode) {
  // A mode that is not a main page is ignored. Every other tab is hidden, so only the chosen page
  // shows, and the ribbon follows only when the page has a ribbon tab.
  if (!core::IsMainPage(mode)) return;
  pcMain->setCurrentIndex(mode);
  for (int page = 0; page < pcMain->count(); ++page) pcMain->setTabVisible(page, page == mode);
  if (const auto tab = core::RibbonTabOfPage(mode)) SpkTBMain->SetActiveTab(*tab);
}

bool TfrmMain::AgentsPageShown() const { return pcMain->currentIndex() == core::PageAgents; }

// On the agents tab with the database open, every agent is also asked for its info. Any
// std::exception from that is shown to the user instead of leaving the Qt slot.
void TfrmMain::RibbonTabClicked(int tab) {
  if (const auto page = core::PageOfRibbonTab(tab)) ShowPageMode(*page);
  if (tab == core::TabAgents && AdminCore->DatabaseOpen()) {
    try {
      AdminCore->QueueGetAgentInfoForAll();
      AdminCore->SendQueuedActions();
    } catch (const std::exception& error) {
      AdminCore->ShowException(error);
    }
  }
}

// ---- Job list and live view ----

void TfrmMain::SetListCheckBoxes(bool shown) {
  // The flag is stored before DisplayUsers runs because that fill reads it to decide whether user
  // rows get check boxes.
  ListCheckBoxes = shown;
  if (JobModel) JobModel->SetCheckBoxesShown(shown);
  DisplayUsers();
  UpdateActionEnabling();  // the start-up sets the boxes from the logged-in user's right
}

// The job list and the live view are filled together, so a chosen filter shows in both at once.
void TfrmMain::DisplayJobsFromFilter() {
  // Both models are filled from the same FilteredJobs. The previous job is then reselected, and
  // SelectedJobId is dropped when the refill no longer lists it.
  if (!BindJobModels()) return;
  const QString caption = Text(core::FilterListCaption(AdminCore->FilterText));
  lvFilters->headerItem()->setText(0, caption);
  lblFilterCaption->SetCaption(caption);
  JobModel->Fill(AdminCore->FilteredJobs);
  LiveModel->Fill(AdminCore->FilteredJobs);
  SelectJob(AdminCore->SelectedJobId);
  // A job whose row is gone (deleted, or filtered out) is no longer the selected one.
  AdminCore->SelectedJobId = core::SelectionHeldBy(AdminCore->SelectedJobId, JobRowIds(false));
  UpdateActionEnabling();
}

void TfrmMain::AddJobsToListView(const model::THLJob& job) {
  // Only the job list model is updated here; the live view changes on its next fill.
  if (BindJobModels()) JobModel->UpdateJob(job);
}

void TfrmMain::SelectJob(int32_t jobId) {
  if (!JobModel) return;
  const int row = JobModel->RowOfJob(jobId);
  // A job with no row (RowOfJob below zero) leaves the current selection untouched.
  if (row < 0) return;
  const QModelIndex index = JobProxy->index(row, 0);
  lvJobs->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // NoUpdate moves the current index onto the row without undoing the ClearAndSelect just made.
  lvJobs->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void TfrmMain::JobCheckToggled(int32_t jobId, int row) {
  // The toggled row is selected first, so the job being ticked is also the selected one.
  SelectJob(JobModel->JobIdAt(row));
  Busy(false, [&] { AdminCore->ToggleJobSelected(jobId); });
}

void TfrmMain::JobSelectionChanged() {
  const QModelIndexList rows = lvJobs->selectionModel()->selectedRows();
  Busy(true, [&] {
    // An empty selection clears SelectedJobId but leaves SelectedJobName as it was, and no graphs
    // are drawn.
    if (rows.isEmpty()) {
      AdminCore->SelectedJobId = core::kNoSelection;
      return;
    }
    const int row = rows.front().row();
    AdminCore->SelectedJobId = JobModel->JobIdAt(row);
    // The name is read from the ColName cell of the job model at the same row.
    AdminCore->SelectedJobName = JobModel->index(row, core::ColName).data().toString().toStdString();
    DrawResultsGraphs(AdminCore->SelectedJobId);
  });
}

// ---- Agents ----

void TfrmMain::DisplayAgents() {
  if (!AdminCore->DatabaseOpen()) return;
  // Without the blocker, clear() would run AgentSelectionChanged with no row and set
  // SelectedAgentId to kNoSelection before KeepSelection could reselect it. The blocker stays
  // alive through KeepSelection.
  const QSignalBlocker blocker(lvAgents);
  lvAgents->clear();
  for (const model::THLAgent& agent : AdminCore->CachedAgents()) {
    const core::TAgentRowTexts texts = core::AgentRowTexts(agent);
    NewRow(lvAgents, agent.Id, {Text(texts.Name), Text(texts.KnownAs), Text(texts.Version), Text(texts.Logging)},
           core::AgentRowImage(), SmallImages);
  }
  KeepSelection(lvAgents, AdminCore->SelectedAgentId);
}

void TfrmMain::AgentSelectionChanged() {
  // The refresh timer restarts on every selection change, including one that clears the selection.
  AdminCore->RestartRefreshTimer();
  AdminCore->SelectedAgentId = RowId(ReportedRow(lvAgents));
}

// ---- Alarm rules ----

void TfrmMain::DisplayAlarmRules() {
  if (!AdminCore->DatabaseOpen()) return;
  const QSignalBlocker blocker(lvAlarmRules);
  lvAlarmRules->clear();
  for (const model::THLAlarmRule& rule : AdminCore->CachedAlarmRules()) {
    const TAlarmRuleRow row = AlarmRuleRow(rule, AdminCore->JobType(rule.JobId));
    QTreeWidgetItem* item = NewRow(lvAlarmRules, rule.Id, {Text(AdminCore->JobName(rule.JobId)), Text(row.Description)},
                                   -1, SmallImages);
    if (row.Image >= 0) item->setIcon(1, SmallImages.Icon(row.Image));
  }
  KeepSelection(lvAlarmRules, AdminCore->SelectedAlarmRuleId);
}

void TfrmMain::AlarmRuleSelectionChanged() {
  // The Id is read before Busy runs. Selecting a rule also makes the rule's job the selected job
  // and draws that job's graphs. A rule missing from the cache yields kNoSelection for the job.
  const int32_t ruleId = RowId(ReportedRow(lvAlarmRules));
  Busy(false, [&] {
    AdminCore->SelectedAlarmRuleId = ruleId;
    if (ruleId == core::kNoSelection) return;
    const model::THLAlarmRule* rule = AdminCore->CachedAlarmRules().FindById(ruleId);
    const int32_t jobId = rule != nullptr ? rule->JobId : core::kNoSelection;
    AdminCore->SelectedJobId = jobId;
    AdminCore->SelectedJobName = AdminCore->JobName(jobId);
    DrawResultsGraphs(jobId);
  });
}

// ---- Alarms (filled by DisplayAlarms) ----

void TfrmMain::AlarmSelectionChanged() {
  const int32_t alarmId = RowId(ReportedRow(lvAlarms));
  Busy(false, [&] {
    AdminCore->SelectedAlarmId = alarmId;
    if (alarmId == core::kNoSelection) return;
    const model::THLAlarm* alarm = AdminCore->CachedAlarms().FindById(alarmId);
    const int32_t jobId = alarm != nullptr ? alarm->JobId : core::kNoSelection;
    AdminCore->SelectedJobId = jobId;
    // When no job is found, the name is set empty instead of being looked up for kNoSelection.
    AdminCore->SelectedJobName = jobId == core::kNoSelection ? std::string() : AdminCore->JobName(jobId);
    DrawResultsGraphs(jobId);
  });
}

std::vector<int32_t> TfrmMain::SelectedAlarmIds() const {
  std::vector<int32_t> ids;
  // Ids come in the order selectedItems() returns them, not necessarily row order.
  for (const QTreeWidgetItem* item : lvAlarms->selectedItems()) ids.push_back(RowId(item));
  return ids;
}

std::vector<model::THLAgent> TfrmMain::SelectedAgentRows() const {
  std::vector<model::THLAgent> agents;
  for (int i = 0; i < lvAgents->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = lvAgents->topLevelItem(i);
    if (!item->isSelected()) continue;
    // Only Id and AgentName (from column 0) are filled; every other field keeps its default.
    model::THLAgent& agent = agents.emplace_back();
    agent.Id = RowId(item);
    agent.AgentName = item->text(0).toStdString();
  }
  return agents;
}

// ---- Users ----

void TfrmMain::DisplayUsers() {
  if (!AdminCore->DatabaseOpen()) return;
  {
    // Blocking matters twice here. setCheckState emits itemChanged, which would otherwise run
    // UserItemChanged and toggle each user during the fill, and clear() would otherwise reset
    // SelectedUserId.
    const QSignalBlocker blocker(lvUsers);
    lvUsers->clear();
    for (const model::THLUser& user : AdminCore->CachedUsers()) {
      const core::TUserRowTexts texts = core::UserRowTexts(user);
      QTreeWidgetItem* item =
          NewRow(lvUsers, user.Id, {Text(texts.Login), Text(texts.Name), Text(texts.Email)}, core::UserRowImage(), SmallImages);
      if (ListCheckBoxes) item->setCheckState(0, texts.Checked ? Qt::Checked : Qt::Unchecked);
    }
  }
  // This runs after the blocker's scope ends, so a matching row triggers UserSelectionChanged,
  // which stores the same Id again.
  SelectUser(AdminCore->SelectedUserId);
  KeepSelection(lvUsers, AdminCore->SelectedUserId);
}

void TfrmMain::SelectUser(int32_t userId) { SelectRowOf(lvUsers, userId); }

void TfrmMain::UserSelectionChanged() { AdminCore->SelectedUserId = RowId(ReportedRow(lvUsers)); }

void TfrmMain::UserItemChanged(QTreeWidgetItem* item, int column) {
  // Only the check-box column counts, and only while boxes are shown; any other item change is
  // ignored.
  if (column != 0 || !ListCheckBoxes) return;
  // Making the row current and selected runs UserSelectionChanged, so the ticked user becomes the
  // selected one before the toggle.
  lvUsers->setCurrentItem(item);
  item->setSelected(true);
  Busy(false, [&] { AdminCore->ToggleUserSelected(RowId(item)); });
}

// ---- Filters ----

void TfrmMain::DisplayFilters() {
  if (!AdminCore->DatabaseOpen()) return;
  {
    const QSignalBlocker blocker(lvFilters);
    lvFilters->clear();
    for (const model::THLFilter& filter : AdminCore->CachedFilters()) {
      QTreeWidgetItem* row =
          NewRow(lvFilters, filter.Id, {Text(filter.FilterStr)}, core::FilterRowImage(), SmallImages);
      // The tooltip repeats the full filter text so a filter too long for the column can still be
      // read.
      row->setToolTip(0, row->text(0));
    }
  }
  // This runs unblocked, so when the filter's row exists, selecting it runs
  // FilterSelectionChanged, which reapplies the filter and refills the jobs.
  SelectFilter(AdminCore->SelectedFilterId);
  // The Id is captured before KeepSelection can clear it. For example, if remembered filter 7 has
  // been deleted, no row carries 7, KeepSelection sets kNoSelection, and the handler then runs
  // with no row: it clears FilterText and redisplays unfiltered jobs.
  const int32_t remembered = AdminCore->SelectedFilterId;
  KeepSelection(lvFilters, AdminCore->SelectedFilterId);
  // The filter of the list is gone: the jobs are shown as when it was deselected.
  if (remembered != core::kNoSelection && AdminCore->SelectedFilterId == core::kNoSelection) FilterSelectionChanged();
}

void TfrmMain::SelectFilter(int32_t filterId) {
  // With no filter chosen there is no row to select. The filter text is cleared, but
  // ApplyFilterText is not called here.
  if (filterId == core::kNoSelection) {
    AdminCore->FilterText.clear();
    return;
  }
  SelectRowOf(lvFilters, filterId);
}

void TfrmMain::FilterSelectionChanged() {
  QTreeWidgetItem* row = ReportedRow(lvFilters);
  try {
    if (row) {
      // Choosing a filter switches to the jobs page unless that page is already shown.
      if (pcMain->currentIndex() != core::PageJobs) ShowPageMode(core::PageJobs);
      // SelectedFilterId is set before CachedFilter reads it. ApplyFilterText must run before
      // DisplayJobsFromFilter, which shows FilteredJobs.
      AdminCore->SelectedFilterId = RowId(row);
      AdminCore->FilterText = AdminCore->CachedFilter(AdminCore->SelectedFilterId).FilterStr;
    } else {
      AdminCore->FilterText.clear();
      AdminCore->SelectedFilterId = core::kNoSelection;
    }
    AdminCore->ApplyFilterText();
    DisplayJobsFromFilter();
  } catch (const std::exception& error) {
    // Any std::exception from reading or applying the filter is shown instead of leaving the Qt
    // slot.
    AdminCore->ShowException(error);
  }
}

}  // namespace harlune::ui
