// The actions of the side lists: alarm rules, alarms, agents, users and filters.
#include "console/core/DialogCheck.h"
#include "console/core/ListTexts.h"
#include "console/ui/AlarmRuleProperties.h"
#include "console/ui/Hourglass.h"
#include "console/ui/MainWindow.h"
#include "console/ui/RecordDialogs.h"
#include "console/ui/UserPropertiesDialog.h"

namespace harlune::ui {

namespace {

using A = core::TMainAction;

// The same text serves as both the title and the message of the box.
constexpr const char* kRuleCreated = "Alarm Rule created successfully";

// Runs a record dialog of the console's own, whose boxes go over the window.
template <typename TDialog, typename... TArgs>
bool RunRecordDialog(QWidget* parent, TArgs&&... args) {
  // The boxes are declared before the dialog, so by the language's reverse destruction order they
  // outlive the dialog that is built on them.
  TQtMessageBoxes boxes(parent);
  TDialog dialog(boxes, parent);
  // The remaining arguments go straight to Execute, and the result is true only when the dialog
  // was accepted.
  return dialog.Execute(std::forward<TArgs>(args)...) == QDialog::Accepted;
}

}  // namespace

// Each hook is a lambda on this window, and the actions below reach dialogs only through
// ActionDialogs.
void TfrmMain::SetListDialogs() {
  ActionDialogs.AlarmRuleDialog = [this](const model::THLJob& job, model::THLAlarmRule& rule) {
    return RunRecordDialog<TfrmAlarmRule>(this, core::DialogModeEdit, job, rule);
  };
  ActionDialogs.AgentDialog = [this](model::THLAgent& agent) {
    return RunRecordDialog<TfrmAgentProperties>(this, core::DialogModeEdit, agent);
  };
  // The user dialog is built by hand because it needs its login check set before Execute; that
  // check passes the user's id along with the login.
  ActionDialogs.UserDialog = [this](int mode, model::THLUser& user) {
    TQtMessageBoxes boxes(this);
    TfrmUserProperties dialog(boxes, this);
    dialog.SetLoginInUse(
        [this](const std::string& login, int32_t userId) { return AdminCore->LoginInUse(login, userId); });
    return dialog.Execute(mode, user, model::kPasswordIterations) == QDialog::Accepted;
  };
  ActionDialogs.FilterDialog = [this](int mode, model::THLFilter& filter) {
    // Unlike the other dialogs, the filter dialog takes its mode from the caller, which is add or
    // edit.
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
      // Enabling is brought up to date first, so the check below sees the state of the current
      // selection rather than a stale one.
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
    // A false result means a rule could not be added for the selected job, which the message
    // reports as a rule that already exists.
    if (!AdminCore->AddDefaultAlarmRule(AdminCore->SelectedJobId)) {
      ActionDialogs.Inform("Alarm Rule already exists", "An Alarm Rule already exists for this Job");
      return;
    }
    ActionDialogs.Inform(kRuleCreated, kRuleCreated);
  });
}

void TfrmMain::actEditAlarmRuleExecute() {
  RunAction(TTimerPause::None, [this] {
    // The rule is read first because its JobId names the job the dialog shows; the edited copy is
    // written back only when the dialog is accepted.
    model::THLAlarmRule rule = AdminCore->ReadAlarmRule(AdminCore->SelectedAlarmRuleId);
    model::THLJob job = AdminCore->ReadJob(rule.JobId);
    if (!ActionDialogs.AlarmRuleDialog(job, rule)) return;
    AdminCore->UpdateAlarmRule(rule);
  });
}

void TfrmMain::actDeleteAlarmRuleExecute() {
  RunAction(TTimerPause::Refresh, [this] {
    if (!ActionDialogs.Confirm("Delete Alarm Rule", "Are you sure. Delete the selected Alarm Rule?")) return;
    AdminCore->DeleteAlarmRule(AdminCore->SelectedAlarmRuleId);
  });
}

void TfrmMain::actClearAlarmExecute() {
  RunAction(TTimerPause::Refresh, [this] {
    // Every selected alarm is deleted in one call; the single selection is then cleared and the OK
    // gauge recomputed.
    AdminCore->DeleteAlarms(SelectedAlarmIds());
    AdminCore->SelectedAlarmId = core::kNoSelection;
    UpdateJobsOKLabel();
  });
}

// ---- Agents ----

void TfrmMain::actEditAgentExecute() {
  RunAction(TTimerPause::Refresh, [this] {
    // The dialog edits a copy read from the database, and nothing is written when it is cancelled.
    model::THLAgent agent = AdminCore->ReadAgent(AdminCore->SelectedAgentId);
    if (!ActionDialogs.AgentDialog(agent)) return;
    AdminCore->UpdateAgent(agent);
  });
}

// ---- Users ----

void TfrmMain::actAddUserExecute() {
  RunAction(TTimerPause::None, [this] {
    // A default-constructed user is filled in by the dialog in add mode and is stored only on
    // acceptance.
    model::THLUser user;
    if (!ActionDialogs.UserDialog(core::DialogModeAdd, user)) return;
    AdminCore->AddUser(user);
  });
}

void TfrmMain::actEditUserExecute() {
  RunAction(TTimerPause::None, [this] {
    model::THLUser user = AdminCore->ReadUser(AdminCore->SelectedUserId);
    if (!ActionDialogs.UserDialog(core::DialogModeEdit, user)) return;
    AdminCore->UpdateUser(user);
  });
}

void TfrmMain::actDeleteUserExecute() {
  RunAction(TTimerPause::None, [this] {
    if (!ActionDialogs.Confirm("Delete the selected User", "Are you sure. Delete the selected User?")) return;
    // Deletion acts on SelectedUserId as it stands once the confirmation is answered.
    AdminCore->DeleteUser(AdminCore->SelectedUserId);
  });
}

// ---- Filters ----

void TfrmMain::actAddFilterExecute() {
  RunAction(TTimerPause::None, [this] {
    if (!AdminCore->DatabaseOpen()) return;  // always enabled, also before the start-up connected
    model::THLFilter filter;
    if (!ActionDialogs.FilterDialog(core::DialogModeAdd, filter)) return;
    AdminCore->AddFilter(filter);
  });
}

void TfrmMain::actEditFilterExecute() {
  RunAction(TTimerPause::None, [this] {
    model::THLFilter filter = AdminCore->ReadFilter(AdminCore->SelectedFilterId);
    if (!ActionDialogs.FilterDialog(core::DialogModeEdit, filter)) return;
    AdminCore->UpdateFilter(filter);
  });
}

void TfrmMain::actDeleteFilterExecute() {
  RunAction(TTimerPause::None, [this] {
    // The filter is read first so that its text can appear in the confirmation and its Id used for
    // the deletion.
    const model::THLFilter filter = AdminCore->ReadFilter(AdminCore->SelectedFilterId);
    if (!ActionDialogs.Confirm("Delete Filter", "Are you sure. Delete the Filter \"" + filter.FilterStr + "\"?")) return;
    // The hourglass is held for the rest of the lambda, which covers the deletion.
    const THourglass hourglass;
    AdminCore->DeleteFilter(filter.Id);
  });
}

void TfrmMain::actClearFilterExecute() {
  RunAction(TTimerPause::None, [this] {
    // Selection, text and id are cleared before the database check, so the window state is reset
    // even with no database; only with an open one are the filter text applied and the jobs shown
    // again.
    lvFilters->clearSelection();
    AdminCore->FilterText.clear();
    AdminCore->SelectedFilterId = core::kNoSelection;
    if (!AdminCore->DatabaseOpen()) return;
    AdminCore->ApplyFilterText();
    DisplayJobsFromFilter();
  });
}

}  // namespace harlune::ui
