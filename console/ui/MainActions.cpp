/*
 * Creates one QAction per row of a caption and hint table, all parented to the owner and keyed by
 * action id, and starts them with the enabling of a default state. Each handler is wrapped so that
 * a trigger first re-reads the enabling source and runs only if the action is still enabled. Menus
 * come from a fixed order per menu, in which empty entries become fresh separator actions.
 */
#include "console/ui/MainActions.h"

#include <optional>
#include <vector>

namespace harlune::ui {

namespace {

using A = core::TMainAction;

// One row of the action table: the caption shown, and a hint used as both tool tip and status tip.
// An empty hint leaves both unset.
struct TActionText {
  A Action;
  const char* Caption;
  const char* Hint;
};

// The constructor makes actions only for the rows listed here, so Action() throws
// std::out_of_range through map::at for an id missing from this table.
const TActionText kActionTexts[] = {
    {A::AddJob, "Add job", "Add Job..."},
    {A::EditJob, "Edit Job", "Edit Job..."},
    {A::CopyJob, "Copy Job", "Copy Job..."},
    {A::DeleteJob, "Delete Job", "Delete Job..."},
    {A::RunJobNow, "Run now", ""},
    {A::AddAlarmRule, "Create Alarm Rule", "Add an Alarm Rule..."},
    {A::LiveView, "Live View", ""},
    {A::RefreshJobs, "Refresh jobs", "Refresh database"},
    {A::AddAgent, "Add Agent", ""},
    {A::EditAgent, "Edit Agent", "Edit selected Agent..."},
    {A::DeleteAgent, "Delete Agent", ""},
    {A::UpgradeAgent, "Upgrade Agent", ""},
    {A::EnableAgentLogging, "Enable logging", ""},
    {A::DisableAgentLogging, "Disable logging", ""},
    {A::GetAgentVersion, "Get Agent version", ""},
    {A::EditAlarmRule, "Edit Alam Rule", "Edit Alarm Rule..."},
    {A::DeleteAlarmRule, "Delete Alarm Rule", "Delete Alarm Rule..."},
    {A::ClearAlarm, "Clear Alarm(s)", "Clear Alarm"},
    {A::AddUser, "Add User", ""},
    {A::EditUser, "Edit User", ""},
    {A::DeleteUser, "Delete User", ""},
    {A::AddFilter, "Add filter", "Create a new filter..."},
    {A::EditFilter, "Edit filter", "Edit the selected filter..."},
    {A::DeleteFilter, "Delete filter", "Delete the selected filter..."},
    {A::ClearFilter, "Clear filter", "Clear the selected filter"},
    {A::AddAdminPC, "Add AdminPC", ""},
    {A::EditAdminPC, "Edit AdminPC", ""},
    {A::DeleteAdminPC, "Delete AdminPC", ""},
    {A::Settings, "Settings", ""},
    {A::UpgradeDatabase, "Upgrade database", ""},
    {A::FileExit, "Exit", ""},
    {A::Help, "Help", "Display online help"},
    {A::About, "About", ""},
    {A::FollowOnFacebook, "Follow us on Facebook", ""},
    {A::FollowOnTwitter, "Follow us on Twitter", ""},
};

// No action: a separator.
using TMenuItem = std::optional<A>;

// The item order of each menu, where std::nullopt marks a separator. FilterListPopup and
// FilterToolBar share one list, and a value outside the cases yields an empty list.
std::vector<TMenuItem> MenuItems(TActionMenu menu) {
  const TMenuItem separator;
  switch (menu) {
    case TActionMenu::JobListPopup:
      return {A::AddJob, A::EditJob, A::CopyJob, A::DeleteJob, A::RunJobNow, separator, A::AddAlarmRule, separator,
              A::LiveView};
    case TActionMenu::AgentListPopup:
      return {A::AddAgent, A::EditAgent, A::UpgradeAgent, separator, A::EnableAgentLogging, A::DisableAgentLogging};
    case TActionMenu::AlarmRuleListPopup: return {A::EditAlarmRule, A::DeleteAlarmRule};
    case TActionMenu::AlarmListPopup: return {A::ClearAlarm};
    case TActionMenu::UserListPopup: return {A::AddUser, A::EditUser, A::DeleteUser};
    case TActionMenu::FilterListPopup:
    case TActionMenu::FilterToolBar: return {A::AddFilter, A::EditFilter, A::DeleteFilter, separator, A::ClearFilter};
    case TActionMenu::AdminPCPopup: return {A::AddAdminPC, A::EditAdminPC, A::DeleteAdminPC};
    case TActionMenu::FileMenu: return {A::FileExit};
    case TActionMenu::ToolsMenu: return {A::Settings};
    case TActionMenu::HelpMenu: return {A::Help, A::FollowOnFacebook, A::FollowOnTwitter, A::About};
  }
  return {};
}

}  // namespace

TMainActions::TMainActions(QObject* owner) : Owner(owner) {
  for (const TActionText& text : kActionTexts) {
    auto* action = new QAction(QString::fromUtf8(text.Caption), owner);  // owned by owner
    const QString hint = QString::fromUtf8(text.Hint);
    if (!hint.isEmpty()) {
      action->setToolTip(hint);
      action->setStatusTip(hint);
    }
    Actions.emplace(text.Action, action);
  }
  // Sets the first enabling from a default-constructed state, before any enabling source can be
  // set.
  UpdateEnabling(core::TEnablingState{});
}

void TMainActions::SetHandler(core::TMainAction action, std::function<void()> handler) {
  QAction* shown = Action(action);
  QObject::connect(shown, &QAction::triggered, shown, [this, shown, handler = std::move(handler)] {
    // A refill may have taken the highlighted row away since the enabling was last set.
    if (EnablingSource) UpdateEnabling(EnablingSource());
    if (shown->isEnabled()) handler();
  });
}

void TMainActions::UpdateEnabling(const core::TEnablingState& state) {
  // Every action in the map is set by its id from the one state.
  for (const auto& [id, action] : Actions) action->setEnabled(core::IsActionEnabled(id, state));
}

QList<QAction*> TMainActions::MenuActions(TActionMenu menu) const {
  QList<QAction*> actions;
  for (const TMenuItem& item : MenuItems(menu)) {
    if (item) {
      actions.append(Action(*item));
      continue;
    }
    // A new separator is made on each call, so calling this twice for one menu leaves extra
    // separators that the owner keeps until it is destroyed.
    auto* separator = new QAction(Owner);  // owned by the owner
    separator->setSeparator(true);
    actions.append(separator);
  }
  return actions;
}

}  // namespace harlune::ui
