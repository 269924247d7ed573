#pragma once
// The main window's actions with their captions and hints; the window places them in its
// ribbon, menus and popups, and refreshes their enabling from the page and selections shown.

#include <QAction>
#include <QObject>

#include <QList>

#include <functional>
#include <map>

#include "console/core/ActionEnabling.h"

namespace harlune::ui {

// The lists, tool bar and menus that offer actions, each in its own item order.
enum class TActionMenu {
  JobListPopup, AgentListPopup, AlarmRuleListPopup, AlarmListPopup, UserListPopup, FilterListPopup,
  FilterToolBar, AdminPCPopup, FileMenu, ToolsMenu, HelpMenu,
};

class TMainActions {
 public:
  // The actions are children of owner, which must outlive this object.
  explicit TMainActions(QObject* owner);

  QAction* Action(core::TMainAction action) const { return Actions.at(action); }
  // Runs handler whenever the action is triggered and, by the enabling state of that moment, enabled.
  void SetHandler(core::TMainAction action, std::function<void()> handler);
  // Where a trigger reads the enabling state of that moment (the window's page and highlights).
  void SetEnablingSource(std::function<core::TEnablingState()> source) { EnablingSource = std::move(source); }
  void UpdateEnabling(const core::TEnablingState& state);
  // The actions a menu offers in order, with new separator actions (children of the owner)
  // between their groups, since a widget holds each action only once; call once per menu.
  QList<QAction*> MenuActions(TActionMenu menu) const;

 private:
  std::map<core::TMainAction, QAction*> Actions;
  std::function<core::TEnablingState()> EnablingSource;
  QObject* Owner;
};

}  // namespace harlune::ui
