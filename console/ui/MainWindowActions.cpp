// The main window's actions: where they are offered, when they are enabled and what they do.
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolButton>

#include "console/core/AdminTexts.h"
#include "console/core/DialogCheck.h"
#include "console/core/ListTexts.h"
#include "console/ui/ActionImages.h"
#include "console/ui/Hourglass.h"
#include "console/ui/JobProperties.h"
#include "console/ui/MainWindow.h"

namespace harlune::ui {

namespace {

using A = core::TMainAction;

// The agent actions' types.
constexpr int32_t kGetAgentInfoAction = 1;
// The logging types are queued through QueueSelectedAgentAction by the enable and disable logging
// handlers, while type 1 goes into a THLAction that actGetAgentVersionExecute builds itself.
constexpr int32_t kLoggingOnAction = 2;
constexpr int32_t kLoggingOffAction = 3;

// StoreNewJob shows this through ActionDialogs.Inform whenever the core refuses to store a new or
// copied job.
constexpr const char* kJobExistsCaption = "Job already exists";
constexpr const char* kJobExistsText = "A job with that name already exists, please choose a different name";

// Each carriage return becomes a line break in BoxText, so the pair gives a blank line between the
// question and the warning about alarm rules and alarms.
std::string DeleteJobQuestion(const std::string& jobName) {
  return "Are you sure. Delete the Job " + core::text::Quoted(jobName) +
         "?\r\rThis will also delete any Alarm Rules and Alarms that are associated with this job.";
}

// Core texts break lines with '\r', which Qt message boxes do not treat as a break, so each one is
// turned into '\n' before the box shows the text.
QString BoxText(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

// The ribbon shows its own short caption, so each button gets an action of its own that follows
// the main action's enabling and runs it.
QAction* RibbonAction(QAction* main, const QString& caption, QObject* owner) {
  // The tooltip, the icon and the enabled state are copied once, here; later icon or tooltip
  // changes on the main action do not reach the ribbon button.
  auto* button = new QAction(caption, owner);  // owned by owner
  button->setToolTip(main->toolTip());
  button->setIcon(main->icon());
  button->setEnabled(main->isEnabled());
  // QAction::changed fires for any property change of the main action, and each time the button
  // re-reads only the enabled state, so it greys out together with menus and popups.
  QObject::connect(main, &QAction::changed, button, [button, main] { button->setEnabled(main->isEnabled()); });
  // Triggering the button triggers the main action, so the handler set on the main action through
  // SetHandler runs, whether the click came from the ribbon or from a menu.
  QObject::connect(button, &QAction::triggered, main, &QAction::trigger);
  return button;
}

// Pauses the timers an action names and restores them on the way out, also after an error:
// the refresh timer first and back on last; the run timer keeps whether it was switched on.
class TActionTimerPause {
 public:
  // Stopping the refresh timer before pausing the run timer keeps a refresh tick from firing while
  // the action is being set up.
  TActionTimerPause(core::TAdminCore& core, bool refresh, bool run) : Core(core), Refresh(refresh), Run(run) {
    if (Refresh) Core.tmrRefreshJobs.stop();
    if (Run) Core.PauseRunTimer();
  }
  // Runs in the opposite order to the constructor; start() restarts the refresh interval from
  // zero, so the first refresh after an action comes one whole interval later.
  ~TActionTimerPause() {
    if (Run) Core.ResumeRunTimer();
    if (Refresh) Core.tmrRefreshJobs.start();
  }
  TActionTimerPause(const TActionTimerPause&) = delete;
  TActionTimerPause& operator=(const TActionTimerPause&) = delete;

 private:
  core::TAdminCore& Core;
  bool Refresh;
  bool Run;
};

}  // namespace

// The inner block ends the pause before UpdateActionEnabling, so timers are back on even when work
// throws; only std::exception reaches ShowException, and anything else leaves the method after the
// timers are restored.
void TfrmMain::RunAction(TTimerPause pause, const std::function<void()>& work) {
  {
    // Maps the enum to two flags: RefreshAndRun sets both, Refresh only the first, Run only the
    // second, and None neither.
    const TActionTimerPause paused(*AdminCore, pause == TTimerPause::Refresh || pause == TTimerPause::RefreshAndRun,
                                   pause == TTimerPause::Run || pause == TTimerPause::RefreshAndRun);
    try {
      work();
    } catch (const std::exception& error) {
      AdminCore->ShowException(error);
    }
  }
  // Runs after success and after a caught error alike, so the buttons match the selection and the
  // jobs the action left behind.
  UpdateActionEnabling();
}

// A false return from the core is taken to mean that the name is taken; the job is then not stored
// and the user is told.
void TfrmMain::StoreNewJob(const model::THLJob& job, bool selectIt) {
  if (!AdminCore->StoreNewJob(job, selectIt)) ActionDialogs.Inform(kJobExistsCaption, kJobExistsText);
}

// Starts from a default THLJob for the dialog to fill in; nothing is stored on cancel, and the new
// job becomes the selected one.
void TfrmMain::actAddJobExecute() {
  RunAction(TTimerPause::RefreshAndRun, [this] {
    model::THLJob job;
    if (ActionDialogs.JobDialog(core::DialogModeAdd, job)) StoreNewJob(job, true);
  });
}

// The dialog edits a copy read from the core; after UpdateJob, RefreshJobs refills the list, and
// SelectJob then highlights the edited job again before focus returns to the job list.
void TfrmMain::actEditJobExecute() {
  RunAction(TTimerPause::RefreshAndRun, [this] {
    model::THLJob job = AdminCore->ReadJob(AdminCore->SelectedJobId);
    if (!ActionDialogs.JobDialog(core::DialogModeEdit, job)) return;
    AdminCore->UpdateJob(job);
    AdminCore->RefreshJobs();
    AdminCore->SelectJob(job.Id);
    lvJobs->setFocus();
  });
}

void TfrmMain::actCopyJobExecute() {
  RunAction(TTimerPause::RefreshAndRun, [this] {
    model::THLJob job = AdminCore->ReadJob(AdminCore->SelectedJobId);
    if (ActionDialogs.JobDialog(core::DialogModeCopy, job)) StoreNewJob(job, false);  // the copy is not selected
  });
}

// Only the refresh timer is paused, so the run timer keeps going; the job is read first because
// its name is needed both for the question and for the chart notice after it is deleted.
void TfrmMain::actDeleteJobExecute() {
  RunAction(TTimerPause::Refresh, [this] {
    const model::THLJob job = AdminCore->ReadJob(AdminCore->SelectedJobId);
    if (!ActionDialogs.Confirm("Delete Job", DeleteJobQuestion(job.Name))) return;
    const THourglass hourglass;
    AdminCore->DeleteJob(job.Id);
    nbGraph->ShowNoResultsAfterDelete(job.Name);
  });
}

// The run-now mark and a zero next run time are written through the core before RunDueJobs, so the
// due-job pass that follows reads the changed job.
void TfrmMain::actRunJobNowExecute() {
  RunAction(TTimerPause::Refresh, [this] {
    model::THLJob job = AdminCore->ReadJob(AdminCore->SelectedJobId);
    job.RunNow = true;
    job.NextRunTime = model::kZeroDateTime;
    AdminCore->UpdateJob(job);  // carries the mark into the cached job
    AdminCore->RunDueJobs();
  });
}

// The refresh timer is paused so that a tick cannot start a second refresh while these five calls
// run one after another.
void TfrmMain::actRefreshJobsExecute() {
  RunAction(TTimerPause::Refresh, [this] {
    const THourglass hourglass;
    AdminCore->RefreshJobs();
    AdminCore->RefreshAgents();
    AdminCore->RefreshAlarmRules();
    AdminCore->RefreshAlarms();
    AdminCore->CheckAgentHeartbeats();
  });
}

// These actions are always enabled; without a selected agent there is nobody to ask.
bool TfrmMain::AgentSelectedForAction() const {
  // Besides an open database, the core must hold an agent Id; kNoSelection means that none is
  // selected.
  return AdminCore->DatabaseOpen() && AdminCore->SelectedAgentId != core::kNoSelection;
}

// Without a selected agent the action is dropped without a message; actionType comes from the
// handler, for example 2 for enabling logging.
void TfrmMain::QueueSelectedAgentAction(int32_t actionType) {
  RunAction(TTimerPause::None, [this, actionType] {
    if (AgentSelectedForAction()) AdminCore->QueueAgentAction(AdminCore->SelectedAgentId, actionType);
  });
}

// Fills in the action's agent name and display text here before appending it; the queue takes the
// action over from the unique_ptr.
void TfrmMain::actGetAgentVersionExecute() {
  RunAction(TTimerPause::None, [this] {
    if (!AgentSelectedForAction()) return;
    auto action = std::make_unique<model::THLAction>();
    action->ActionType = kGetAgentInfoAction;
    action->AgentId = AdminCore->SelectedAgentId;
    action->AgentName = AdminCore->AgentName(AdminCore->SelectedAgentId);
    action->DisplayText = std::string(core::text::kGetAgentInfo);
    AdminCore->ActionQueue.Append(std::move(action));
  });
}

// The settings are read again before the dialog so that it shows what is stored, and they are
// written only when the dialog returns true.
void TfrmMain::actSettingsExecute() {
  RunAction(TTimerPause::None, [this] {
    model::THLAdminCB& settings = *AdminCore->Settings;
    settings.ReadSettings();
    if (Prompts->RunSettingsDialog(settings, false, false)) settings.WriteSettings();
  });
}

void TfrmMain::actUpgradeDatabaseExecute() {
  RunAction(TTimerPause::None, [this] {
    if (!AdminCore->DatabaseOpen()) return;
    if (ActionDialogs.Confirm("Upgrade database", "Are you sure. Update the database structure?")) {
      AdminCore->UpgradeDatabase();
    }
  });
}

// MainActions must exist before the enabling source and the handlers are set, and SetActionImages
// must run before PlaceActions, because RibbonAction copies each icon only when it is created.
void TfrmMain::BuildActions() {
  MainActions = std::make_unique<TMainActions>(this);
  MainActions->SetEnablingSource([this] { return EnablingState(); });
  // Each call builds a new dialog with message boxes parented to the window; the job is changed in
  // place, and only QDialog::Accepted counts as success.
  ActionDialogs.JobDialog = [this](int mode, model::THLJob& job) {
    TQtMessageBoxes boxes(this);
    TfrmJobProperties dialog(boxes, this);
    dialog.SetAddAgentHandler(JobDialogAddAgentHandler());
    return dialog.Execute(*AdminCore->Settings, mode, AdminCore->Database(), AdminCore->ThisComputerName, job) ==
           QDialog::Accepted;
  };
  ActionDialogs.Confirm = [this](const std::string& caption, const std::string& text) {
    // No is the default button, so pressing Enter declines the deletion or the upgrade.
    return QMessageBox::question(this, QString::fromStdString(caption), BoxText(text), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
  };
  ActionDialogs.Inform = [this](const std::string& caption, const std::string& text) {
    QMessageBox::information(this, QString::fromStdString(caption), BoxText(text), QMessageBox::Ok);
  };
  SetListDialogs();
  SetProgramDialogs();
  SetActionImages(*MainActions, SmallImages, LargeImages);
  SetDeployDialogs();
  PlaceActions();
  ConnectActionHandlers();
  ConnectListActionHandlers();
  ConnectProgramActionHandlers();
  ConnectDeployActionHandlers();

  // Enabling is recomputed on every page change and every list selection change; the last call
  // sets the starting state once everything has been connected.
  connect(pcMain, &QTabWidget::currentChanged, this, &TfrmMain::UpdateActionEnabling);
  connect(lvJobs->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TfrmMain::UpdateActionEnabling);
  for (QTreeWidget* list : {lvAgents, lvAlarms, lvAlarmRules, lvUsers, lvFilters}) {
    connect(list, &QTreeWidget::itemSelectionChanged, this, &TfrmMain::UpdateActionEnabling);
  }
  UpdateActionEnabling();
}

void TfrmMain::PlaceActions() {
  // Pane names the ribbon group, and an empty name gives an untitled pane; Large lists the big
  // buttons in the order they are added.
  struct TPaneButtons {
    int Tab;
    const char* Pane;
    std::vector<std::pair<A, const char*>> Large;
  };
  const TPaneButtons panes[] = {
      {core::TabFile, "", {{A::FileExit, "Exit"}}},
      {core::TabTools, "", {{A::Settings, "Settings"}}},
      {core::TabJobs, "Jobs", {{A::AddJob, "Add"}, {A::EditJob, "Edit"}, {A::DeleteJob, "Delete"}}},
      {core::TabAgents, "Agents", {{A::AddAgent, "Add"}, {A::EditAgent, "Edit"}, {A::DeleteAgent, "Delete"}}},
      {core::TabAlarmRules, "Alarm Rules", {{A::EditAlarmRule, "Edit"}, {A::DeleteAlarmRule, "Delete"}}},
      {core::TabAlarms, "Alarms", {}},
      {core::TabUsers, "Users", {{A::AddUser, "Add"}, {A::EditUser, "Edit"}, {A::DeleteUser, "Delete"}}},
      {core::TabHelp, "Follow us...", {}},
      {core::TabHelp, "Help", {{A::Help, "Help"}}},
  };
  for (const TPaneButtons& pane : panes) {
    TRibbonPane* ribbonPane = SpkTBMain->AddPane(pane.Tab, QString::fromUtf8(pane.Pane));
    for (const auto& [action, caption] : pane.Large) {
      ribbonPane->AddLargeButton(RibbonAction(MainActions->Action(action), QString::fromUtf8(caption), this));
    }
    // Two panes get extra buttons by rule rather than from the table: the alarms pane gets the
    // small ClearAlarm button, and the Help-tab pane without large buttons, "Follow us...", gets
    // the two image buttons.
    if (pane.Tab == core::TabAlarms) ribbonPane->AddSmallButton(MainActions->Action(A::ClearAlarm));
    if (pane.Tab == core::TabHelp && pane.Large.empty()) {
      ribbonPane->AddImageButton(MainActions->Action(A::FollowOnFacebook));
      ribbonPane->AddImageButton(MainActions->Action(A::FollowOnTwitter));
    }
  }

  const std::pair<QWidget*, TActionMenu> popups[] = {
      {lvJobs, TActionMenu::JobListPopup},         {lvAgents, TActionMenu::AgentListPopup},
      {lvAlarmRules, TActionMenu::AlarmRuleListPopup}, {lvAlarms, TActionMenu::AlarmListPopup},
      {lvUsers, TActionMenu::UserListPopup},       {lvFilters, TActionMenu::FilterListPopup},
  };
  // Each list receives the actions of its own popup menu, and the filter toolbar shows its own
  // set.
  for (const auto& [list, menu] : popups) list->addActions(MainActions->MenuActions(menu));
  tbFilter->addActions(MainActions->MenuActions(TActionMenu::FilterToolBar));

  const std::pair<const char*, TActionMenu> menus[] = {
      {"File", TActionMenu::FileMenu}, {"Tools", TActionMenu::ToolsMenu}, {"Help", TActionMenu::HelpMenu}};
  for (const auto& [caption, menu] : menus)
    MainMenuBar->addMenu(QString::fromUtf8(caption))->addActions(MainActions->MenuActions(menu));
}

// A kind counts as selected only when SelectionHeldBy finds the core's remembered Id among the Ids
// of the highlighted rows; a remembered Id whose row is not highlighted leaves its actions
// disabled.
core::TEnablingState TfrmMain::EnablingState() const {
  const core::TAdminCore& core = *AdminCore;
  const auto highlighted = [](int32_t id, const std::vector<int32_t>& rows) {
    return core::SelectionHeldBy(id, rows) != core::kNoSelection;
  };
  core::TEnablingState state;
  state.Page = SelectedPage();
  state.JobSelected = highlighted(core.SelectedJobId, JobRowIds(true));
  state.AgentSelected = highlighted(core.SelectedAgentId, ListRowIds(lvAgents, true));
  state.AlarmRuleSelected = highlighted(core.SelectedAlarmRuleId, ListRowIds(lvAlarmRules, true));
  state.AlarmSelected = highlighted(core.SelectedAlarmId, ListRowIds(lvAlarms, true));
  state.UserSelected = highlighted(core.SelectedUserId, ListRowIds(lvUsers, true));
  state.FilterSelected = highlighted(core.SelectedFilterId, ListRowIds(lvFilters, true));
  // There is no list to check here, so only the core's remembered Id decides.
  state.AdminPCSelected = core.SelectedAdminPCId != core::kNoSelection;  // console PCs have no list
  // Write rights count only while someone is logged in, whatever LoggedInUser still holds.
  state.CanReadWrite = core.LoggedIn && core.LoggedInUser.CanReadWrite;
  state.DatabaseBusy = core.DatabaseUpgradeUnderway();
  return state;
}

void TfrmMain::UpdateActionEnabling() {
  // Does nothing before BuildActions has made the actions, so callers may reach it earlier without
  // harm.
  if (MainActions) MainActions->UpdateEnabling(EnablingState());
}

void TfrmMain::ConnectActionHandlers() {
  TMainActions& actions = *MainActions;
  actions.SetHandler(A::AddJob, [this] { actAddJobExecute(); });
  actions.SetHandler(A::EditJob, [this] { actEditJobExecute(); });
  actions.SetHandler(A::CopyJob, [this] { actCopyJobExecute(); });
  actions.SetHandler(A::DeleteJob, [this] { actDeleteJobExecute(); });
  actions.SetHandler(A::RunJobNow, [this] { actRunJobNowExecute(); });
  actions.SetHandler(A::LiveView, [this] { ShowPageMode(core::PageLiveView); });
  actions.SetHandler(A::RefreshJobs, [this] { actRefreshJobsExecute(); });
  actions.SetHandler(A::DeleteAgent, [] {});  // agents are never deleted
  actions.SetHandler(A::EnableAgentLogging, [this] { QueueSelectedAgentAction(kLoggingOnAction); });
  actions.SetHandler(A::DisableAgentLogging, [this] { QueueSelectedAgentAction(kLoggingOffAction); });
  actions.SetHandler(A::GetAgentVersion, [this] { actGetAgentVersionExecute(); });
  actions.SetHandler(A::Settings, [this] { actSettingsExecute(); });
  actions.SetHandler(A::UpgradeDatabase, [this] { actUpgradeDatabaseExecute(); });
  // close() goes through closeEvent, as closing the window by any other means would.
  actions.SetHandler(A::FileExit, [this] { close(); });

}

}  // namespace harlune::ui
