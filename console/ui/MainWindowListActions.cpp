// The actions of the side lists: alarm rules, alarms, agents, users and filters.
#include "console/core/DialogCheck.h"
#include "console/core/JobFilter.h"
#include "console/core/ListTexts.h"
#include "console/ui/AlarmRuleProperties.h"
#include "console/ui/Hourglass.h"
#include "console/ui/MainWindow.h"
#include "console/ui/RecordDialogs.h"
#include "console/ui/UserPropertiesDialog.h"

namespace harlune::ui {

namespace {

using A = core::TMainAction;

constexpr const char* kRuleCreated = "Alarm Rule created successfully";

// Runs a record dialog of the console's own, whose boxes go over the window.
template <typename TDialog, typename... TArgs>
bool RunRecordDialog(QWidget* parent, TArgs&&... args) {
  TQtMessageBoxes boxes(parent);
  TDialog dialog(boxes, parent);
  return dialog.Execute(std::forward<TArgs>(args)...) == QDialog::Accepted;
}

}  // namespace

void TfrmMain::SetListDialogs() {
  ActionDialogs.AlarmRuleDialog = [this](const model::THLJob& job, model::THLAlarmRule& rule) {
    return RunRecordDialog<TfrmAlarmRule>(this, core::DialogModeEdit, job, rule);
  };
  ActionDialogs.AgentDialog = [this](model::THLAgent& agent) {
    return RunRecordDialog<TfrmAgentProperties>(this, core::DialogModeEdit, agent);
  };
  ActionDialogs.UserDialog = [this](int mode, model::THLUser& user) {
    return RunRecordDialog<TfrmUserProperties>(this, mode, user, model::kPasswordIterations);
  };
  ActionDialogs.FilterDialog = [this](int mode, model::THLFilter& filter) {
    return RunRecordDialog<TfrmFilterProperties>(this, mode, filter);
  };
  ActionDialogs.AdminPCDialog = [this](model::THLAdminPC& pc) {
    return RunRecordDialog<TfrmAdminPCProperties>(this, core::DialogModeEdit, pc);
  };
}

void TfrmMain::ConnectListActionHandlers() {
  TMainActions& actions = *MainActions;
  actions.SetHandler(A::AddAlarmRule, [this] { actAddAlarmRuleExecute(); });
  actions.SetHandler(A::EditAlarmRule, [this] { actEditAlarmRuleExecute(); });
  actions.SetHandler(A::DeleteAlarmRule, [this] { actDeleteAlarmRuleExecute(); });
  actions.SetHandler(A::ClearAlarm, [this] { actClearAlarmExecute(); });
  actions.SetHandler(A::EditAgent, [this] { actEditAgentExecute(); });
  actions.SetHandler(A::AddUser, [this] { actAddUserExecute(); });
  actions.SetHandler(A::EditUser, [this] { actEditUserExecute(); });
  actions.SetHandler(A::DeleteUser, [this] { actDeleteUserExecute(); });
  actions.SetHandler(A::AddFilter, [this] { actAddFilterExecute(); });
  actions.SetHandler(A::EditFilter, [this] { actEditFilterExecute(); });
  actions.SetHandler(A::DeleteFilter, [this] { actDeleteFilterExecute(); });
  actions.SetHandler(A::ClearFilter, [this] { actClearFilterExecute(); });

  // A double-click runs an edit action only where it is enabled.
  const auto edit = [this](A action) {
    return [this, action] {
      UpdateActionEnabling();
      if (QAction* found = MainActions->Action(action); found->isEnabled()) found->trigger();
    };
  };
  EditHooks.EditJob = edit(A::EditJob);
  EditHooks.EditAgent = edit(A::EditAgent);
  EditHooks.EditAlarmRule = edit(A::EditAlarmRule);
  EditHooks.EditUser = edit(A::EditUser);
  EditHooks.EditFilter = edit(A::EditFilter);
}

// ---- Alarm rules and alarms ----

void TfrmMain::actAddAlarmRuleExecute() {
  RunAction(TTimerPause::None, [this] {
    if (!AdminCore->AddDefaultAlarmRule(AdminCore->SelectedJobId)) {
      ActionDialogs.Inform("Alarm Rule already exists", "An Alarm Rule already exists for this Job");
      return;
    }
    ActionDialogs.Inform(kRuleCreated, kRuleCreated);
  });
}

void TfrmMain::actEditAlarmRuleExecute() {
  RunAction(TTimerPause::None, [this] {
    model::TDBInterface& db = *AdminCore->DBInterface;
    model::THLAlarmRule rule;
    db.GetAlarmRule(AdminCore->SelectedAlarmRuleId, rule);
    model::THLJob job;
    db.GetJob(rule.JobId, job);
    if (!ActionDialogs.AlarmRuleDialog(job, rule)) return;
    db.UpdateAlarmRule(rule);
    AdminCore->RefreshAlarmRules();
  });
}

void TfrmMain::actDeleteAlarmRuleExecute() {
  RunAction(TTimerPause::Refresh, [this] {
    if (!ActionDialogs.Confirm("Delete Alarm Rule", "Are you sure. Delete the selected Alarm Rule?")) return;
    AdminCore->DBInterface->DeleteAlarmRule(AdminCore->SelectedAlarmRuleId);
    AdminCore->RefreshAlarmRules();
  });
}

void TfrmMain::actClearAlarmExecute() {
  RunAction(TTimerPause::Refresh, [this] {
    for (int32_t alarmId : SelectedAlarmIds()) AdminCore->DBInterface->DeleteAlarm(alarmId);
    AdminCore->RefreshAlarms();
    AdminCore->SelectedAlarmId = core::kNoSelection;
    UpdateJobsOKLabel();
  });
}

// ---- Agents ----

void TfrmMain::actEditAgentExecute() {
  RunAction(TTimerPause::Refresh, [this] {
    model::THLAgent agent;
    AdminCore->DBInterface->GetAgent(AdminCore->SelectedAgentId, agent);
    if (!ActionDialogs.AgentDialog(agent)) return;
    AdminCore->DBInterface->UpdateAgent(agent);
    AdminCore->RefreshAgents();
  });
}

// ---- Users ----

void TfrmMain::actAddUserExecute() {
  RunAction(TTimerPause::None, [this] {
    model::THLUser user;
    if (!ActionDialogs.UserDialog(core::DialogModeAdd, user)) return;
    AdminCore->DBInterface->AddUser(user);
    AdminCore->RefreshUsers();
  });
}

void TfrmMain::actEditUserExecute() {
  RunAction(TTimerPause::None, [this] {
    model::THLUser user;
    AdminCore->DBInterface->GetUser(AdminCore->SelectedUserId, user);
    if (!ActionDialogs.UserDialog(core::DialogModeEdit, user)) return;
    AdminCore->DBInterface->UpdateUser(user);
    AdminCore->RefreshUsers();
  });
}

void TfrmMain::actDeleteUserExecute() {
  RunAction(TTimerPause::None, [this] {
    if (!ActionDialogs.Confirm("Delete the selected User", "Are you sure. Delete the selected User?")) return;
    AdminCore->DBInterface->DeleteUser(AdminCore->SelectedUserId);
    AdminCore->RefreshUsers();
  });
}

// ---- Filters ----

void TfrmMain::actAddFilterExecute() {
  RunAction(TTimerPause::None, [this] {
    if (!AdminCore->DBInterface) return;  // always enabled, also before the start-up connected
    model::THLFilter filter;
    if (!ActionDialogs.FilterDialog(core::DialogModeAdd, filter)) return;
    AdminCore->DBInterface->AddFilter(filter);
    AdminCore->RefreshFilters();
  });
}

void TfrmMain::actEditFilterExecute() {
  RunAction(TTimerPause::None, [this] {
    model::THLFilter filter;
    AdminCore->DBInterface->GetFilter(AdminCore->SelectedFilterId, filter);
    if (!ActionDialogs.FilterDialog(core::DialogModeEdit, filter)) return;
    AdminCore->DBInterface->UpdateFilter(filter);
    AdminCore->RefreshFilters();
  });
}

void TfrmMain::actDeleteFilterExecute() {
  RunAction(TTimerPause::None, [this] {
    model::THLFilter filter;
    AdminCore->DBInterface->GetFilter(AdminCore->SelectedFilterId, filter);
    if (!ActionDialogs.Confirm("Delete Filter", "Are you sure. Delete the Filter \"" + filter.FilterStr + "\"?")) return;
    const THourglass hourglass;
    AdminCore->DBInterface->DeleteFilter(filter.Id);
    AdminCore->RefreshFilters();
  });
}

void TfrmMain::actClearFilterExecute() {
  RunAction(TTimerPause::None, [this] {
    lvFilters->clearSelection();
    AdminCore->FilterText.clear();
    AdminCore->SelectedFilterId = core::kNoSelection;
    if (!AdminCore->DBInterface) return;
    core::FilterJobs(AdminCore->DBInterface->JobList, AdminCore->FilterText, AdminCore->FilteredJobs);
    DisplayJobsFromFilter();
  });
}

}  // namespace harlune::ui
