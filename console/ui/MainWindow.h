#pragma once
// The console's main window: the ribbon, the pages with the job list, the live view and the side
// lists, the filter list, the log list, the result charts with their range buttons, the status
// bar and the OK gauge. It draws what the console core tells it through IAdminView and hands the
// user's clicks, ticks and selections back to the core.

#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "console/core/AdminCore.h"
#include "console/core/AlarmIndication.h"
#include "console/core/JobListModel.h"
#include "console/core/ResultChartLoader.h"
#include "console/ui/AdminPromptBoxes.h"
#include "console/ui/CoveringNotice.h"
#include "console/ui/ImageList.h"
#include "console/ui/ImageListProxyModel.h"
#include "console/ui/JobProperties.h"
#include "console/ui/MainActionDialogs.h"
#include "console/ui/MainActions.h"
#include "console/ui/MainWindowTray.h"
#include "console/ui/OkGaugeWidget.h"
#include "console/ui/ResultCharts.h"
#include "console/ui/Ribbon.h"
#include "console/ui/StoredSplitter.h"
#include "console/ui/WrappedCaption.h"

class QMenuBar;

namespace harlune::ui {

// What a double-click on a list runs; the main-window actions fill these in.
struct TMainWindowHooks {
  std::function<void()> EditJob;
  std::function<void()> EditAgent;
  std::function<void()> EditAlarmRule;
  std::function<void()> EditUser;
  std::function<void()> EditFilter;
};

class TfrmMain : public QMainWindow, public core::IAdminView {
  Q_OBJECT

 public:
  // With the console's own prompt boxes.
  explicit TfrmMain(core::TAdminCoreOptions options, QWidget* parent = nullptr);
  // With prompts of the caller's, which must outlive the window.
  TfrmMain(core::IAdminPrompts& prompts, core::TAdminCoreOptions options, QWidget* parent = nullptr);
  ~TfrmMain() override;

  core::TAdminCore& Core() { return *AdminCore; }

  // ---- Places for the main-window actions ----
  TRibbon* Ribbon() const { return SpkTBMain; }
  QMenuBar* MainMenu() const { return MainMenuBar; }
  TMainWindowHooks& Hooks() { return EditHooks; }
  TMainActions& Actions() { return *MainActions; }
  // Replaces the dialogs and boxes the actions open.
  void SetActionDialogs(TMainActionDialogs dialogs) { ActionDialogs = std::move(dialogs); }
  // The dialogs and boxes the actions open now: the window's own until replaced.
  const TMainActionDialogs& ActionDialogsInUse() const { return ActionDialogs; }
  // Enables the actions for the page shown, the selections and the logged-in user's right.
  void UpdateActionEnabling();
  QTreeView* JobListView() const { return lvJobs; }
  QListView* LiveView() const { return lvLiveView; }
  QTreeWidget* AgentListView() const { return lvAgents; }
  QTreeWidget* AlarmListView() const { return lvAlarms; }
  QTreeWidget* AlarmRuleListView() const { return lvAlarmRules; }
  QTreeWidget* UserListView() const { return lvUsers; }
  QTreeWidget* FilterListView() const { return lvFilters; }
  QToolBar* FilterToolBar() const { return tbFilter; }
  // The filter list's caption, above its rows in as many lines as the pane's width needs.
  TWrappedCaption* FilterListCaption() const { return lblFilterCaption; }
  QTreeView* LogListView() const { return lvLog; }
  QTabWidget* Pages() const { return pcMain; }
  // The page shown (a core::TMainPageIndex).
  int32_t SelectedPage() const { return pcMain->currentIndex(); }
  TResultCharts* Charts() const { return nbGraph; }
  TGraphRangeBar* RangeBar() const { return tbGraph; }
  TOkGaugeLabel* OkGauge() const { return lblJobsOK; }
  QLabel* StatusPanel(int32_t panel) const;
  core::TJobListModel& JobListModel() { return *JobModel; }
  // Replaces where the alarm balloons go (a tray icon when the desktop has one, else the log).
  void SetTrayNotifier(std::unique_ptr<ITrayNotifier> tray);

  // Shows page 0 to 6 (core::TMainPageIndex); any other mode changes nothing.
  void ShowPageMode(int32_t mode);

  // ---- Agent deployment (MainWindowDeployActions.cpp) ----
  // Starts a deployment thread whose programs are taken from the deployment folder and whose
  // progress comes back to this window. The core's agent replies start deployments through the
  // options' StartDeploymentThread, which is this unless the options bring their own.
  void StartDeploymentThread(const std::string& host, const std::string& userName, const std::string& password,
                             int32_t kind);
  // The folder of the installer and the remote tool: the console program's folder unless set.
  void SetDeploymentFolder(std::filesystem::path folder) { DeploymentFolder = std::move(folder); }
  // What the job dialog's add-agent button runs: the add-agent wizard and, for a remote kind, the
  // deployment; true when the wizard was completed.
  TfrmJobProperties::TAddAgentHandler JobDialogAddAgentHandler();

  // IAdminView
  void ShowPage(core::TMainPage page) override { ShowPageMode(static_cast<int32_t>(page)); }
  bool AgentsPageShown() const override;
  void ShowNoResultsGraph() override;
  void RestoreLayout() override;
  void SaveLayout() override;
  void SetGraphRangeButtons(int32_t days) override;
  void SetStatusPanelText(int32_t panel, const std::string& text) override;
  void SetCaption(const std::string& caption) override;
  void SetListCheckBoxes(bool shown) override;
  void DisplayJobsFromFilter() override;
  void DisplayAgents() override;
  void DisplayAlarmRules() override;
  void DisplayAlarms() override;
  void DisplayUsers() override;
  void DisplayFilters() override;
  void DisplayAdminPCs() override {}  // console PCs have no list
  void UpdateJobsOKLabel() override;
  void AddJobsToListView(const model::THLJob& job) override;
  // Asks the chart loader for the job's charts; they are drawn when its plan comes back.
  void DrawResultsGraphs(int32_t jobId) override;
  void ResultStored(const model::THLResult& result) override;
  // True while a drawing asked for has not come back yet.
  bool ChartsLoading() const;
  void SelectJob(int32_t jobId) override;
  void SelectFilter(int32_t filterId) override;
  void SelectUser(int32_t userId);
  void ShowDatabaseUpgrade(bool underway) override;  // MainWindowUpgrade.cpp
  // The notice over the window's panes while the start-up upgrades the database; null otherwise.
  QLabel* DatabaseUpgradeNotice() const { return UpgradeNotice; }
  void CloseWindow() override;

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWindow();
  // The job list models follow the database interface the start-up made; false before it.
  bool BindJobModels();
  void BuildPages();
  void BuildLists();
  void BuildCharts();
  void ConnectLists();
  void ConnectRibbonAndCharts();

  // The Ids of a list's rows, or of its highlighted rows only.
  std::vector<int32_t> ListRowIds(const QTreeWidget* list, bool highlightedOnly) const;
  std::vector<int32_t> JobRowIds(bool highlightedOnly) const;
  // After a refill: highlights the row of the remembered Id again, without running the list's
  // selection handler, or forgets the Id when no row carries it any more.
  void KeepSelection(QTreeWidget* list, int32_t& rememberedId);
  core::TEnablingState EnablingState() const;
  void RibbonTabClicked(int tab);
  void JobCheckToggled(int32_t jobId, int row);
  void JobSelectionChanged();
  void AgentSelectionChanged();
  void AlarmSelectionChanged();
  void AlarmRuleSelectionChanged();
  void UserSelectionChanged();
  void UserItemChanged(QTreeWidgetItem* item, int column);
  void FilterSelectionChanged();
  void RangeClicked(int32_t days);
  core::TResultChartLoader& ChartLoader();
  void ShowResultChart(const core::TGraphPlan& plan);
  // ---- Main-window actions (MainWindowActions.cpp) ----
  void BuildActions();
  void PlaceActions();
  void ConnectActionHandlers();
  // The timers an action pauses while it runs.
  enum class TTimerPause { None, Refresh, Run, RefreshAndRun };
  // Runs an action's work with the timers it pauses; errors go to the core.
  void RunAction(TTimerPause pause, const std::function<void()>& work);
  // Has the core store a job the add or copy dialog returned; tells when its name is taken.
  void StoreNewJob(const model::THLJob& job, bool selectIt);
  void actAddJobExecute();
  void actEditJobExecute();
  void actCopyJobExecute();
  void actDeleteJobExecute();
  void actRunJobNowExecute();
  void actRefreshJobsExecute();
  bool AgentSelectedForAction() const;
  void QueueSelectedAgentAction(int32_t actionType);
  void actGetAgentVersionExecute();
  void actSettingsExecute();
  void actUpgradeDatabaseExecute();
  // MainWindowProgramActions.cpp
  void SetProgramDialogs();
  void ConnectProgramActionHandlers();
  void actAboutExecute();
  void actHelpExecute();
  // Opens a build-set address of the follow-us actions in the default browser.
  void OpenWebAddress(const char* address);
  void actAddAdminPCExecute();
  void actEditAdminPCExecute();
  // MainWindowListActions.cpp
  void SetListDialogs();
  void ConnectListActionHandlers();
  void actAddAlarmRuleExecute();
  void actEditAlarmRuleExecute();
  void actDeleteAlarmRuleExecute();
  void actClearAlarmExecute();
  void actEditAgentExecute();
  void actAddUserExecute();
  void actEditUserExecute();
  void actDeleteUserExecute();
  void actAddFilterExecute();
  void actEditFilterExecute();
  void actDeleteFilterExecute();
  void actClearFilterExecute();
  // The Ids of all selected rows of the alarm list.
  std::vector<int32_t> SelectedAlarmIds() const;
  // The selected rows of the agent list in row order, as agents with the row's Id and caption.
  std::vector<model::THLAgent> SelectedAgentRows() const;
  // MainWindowDeployActions.cpp
  using TDeploymentStarter = decltype(core::TAdminCoreOptions::StartDeploymentThread);
  // Fills in the window's own deployment starter where the options bring none, and keeps it.
  core::TAdminCoreOptions WithDeploymentStarter(core::TAdminCoreOptions options);
  void SetDeployDialogs();
  void ConnectDeployActionHandlers();
  // The wizard in add mode; when completed runs whenCompleted, then starts the deployment of a
  // remote kind. True when completed.
  bool RunAddAgentWizard(const std::function<void()>& whenCompleted);
  void actAddAgentExecute();
  void actUpgradeAgentExecute();
  // Queues the agent's shut-down for an upgrade of that kind once the rights it needs are tried.
  void UpgradeOnceRightsHold(int32_t kind, const model::THLAgent& agent, const std::string& userName,
                             const std::string& password);

  // ---- Layout (MainWindowLayout.cpp) ----
  struct TColumnSetting;
  struct TSplitterSetting;
  std::vector<TColumnSetting> ColumnSettings() const;
  std::vector<TSplitterSetting> SplitterSettings() const;
  // The width a list column needs: its caption; a log column also the texts it holds, and the
  // time column any time of day a line may carry.
  int ColumnTextNeeds(const QTreeView& list, int column) const;
  int LogTimeTextNeeds() const;
  // Widens the log's columns where that row's texts need more.
  void FitLogColumns(int row);

  // Runs work with the refresh timer paused and the hourglass cursor; errors go to the core.
  void Busy(bool pauseRefresh, const std::function<void()>& work);

  std::unique_ptr<TAdminPromptBoxes> OwnPrompts;
  core::IAdminPrompts* Prompts = nullptr;
  std::unique_ptr<core::TAdminCore> AdminCore;
  // The chart loader opens a database interface of its own, for the same program and clock.
  std::string ChartDatabaseProgram;
  std::function<model::TDateTime()> ChartClock;
  std::unique_ptr<core::TResultChartLoader> ResultChartLoader;
  std::unique_ptr<TMainActions> MainActions;
  TMainActionDialogs ActionDialogs;
  std::filesystem::path DeploymentFolder;
  TDeploymentStarter DeploymentStarter;
  TMainWindowHooks EditHooks;
  std::unique_ptr<ITrayNotifier> Tray;
  core::TAlarmIndicator AlarmIndicator;
  bool ListCheckBoxes = false;
  const model::THLJobList* ModelsBoundTo = nullptr;

  TImageList SmallImages{16};
  TImageList LargeImages{32};
  std::unique_ptr<core::TJobListModel> JobModel;
  std::unique_ptr<core::TJobListModel> LiveModel;
  TImageListProxyModel* JobProxy = nullptr;
  TImageListProxyModel* LiveProxy = nullptr;
  TImageListProxyModel* LogProxy = nullptr;

  QMenuBar* MainMenuBar = nullptr;
  TRibbon* SpkTBMain = nullptr;
  QTabWidget* pcMain = nullptr;
  QSplitter* psFilter = nullptr;
  QSplitter* psHorizontal = nullptr;
  QSplitter* psVertical = nullptr;
  QTreeView* lvJobs = nullptr;
  QListView* lvLiveView = nullptr;
  QTreeWidget* lvAgents = nullptr;
  QTreeWidget* lvAlarms = nullptr;
  QTreeWidget* lvAlarmRules = nullptr;
  QTreeWidget* lvUsers = nullptr;
  QTreeWidget* lvFilters = nullptr;
  QToolBar* tbFilter = nullptr;
  TWrappedCaption* lblFilterCaption = nullptr;
  QTreeView* lvLog = nullptr;
  TResultCharts* nbGraph = nullptr;
  TGraphRangeBar* tbGraph = nullptr;
  TOkGaugeLabel* lblJobsOK = nullptr;
  std::array<QLabel*, 4> StatusPanels{};
  TCoveringNotice* UpgradeNotice = nullptr;  // while the start-up upgrades the database
  // psFilter, psHorizontal, psVertical and the disk page's splitter with their stored positions;
  // owned by their splitters.
  std::array<TStoredSplitter*, 4> StoredSplitters{};
};

}  // namespace harlune::ui
