/*
 * Checks TMainActions: the caption and status hint of each action, enabling through
 * UpdateEnabling, handlers run by trigger, and the actions and separators MenuActions gives for a
 * menu. Each test builds its own set under a local owner.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <QObject>
#include <QWidget>

#include <string>
#include <vector>

#include "console/ui/MainActions.h"

namespace harlune::ui {
namespace {

using A = core::TMainAction;

TEST(MainActions, CaptionsAndHintsAreTheConsolesOwn) {
  QObject owner;
  TMainActions actions(&owner);
  struct TCase {
    A Action;
    const char* Caption;
    const char* Hint;
  };
  // Texts are compared exactly as the console shows them; an empty hint means no status tip is
  // set.
  for (const TCase& c : {TCase{A::AddJob, "Add job", "Add Job..."}, TCase{A::RunJobNow, "Run now", ""},
                         TCase{A::EditAlarmRule, "Edit Alam Rule", "Edit Alarm Rule..."},
                         TCase{A::ClearAlarm, "Clear Alarm(s)", "Clear Alarm"}, TCase{A::FileExit, "Exit", ""},
                         TCase{A::Help, "Help", "Display online help"}}) {
    EXPECT_EQ(actions.Action(c.Action)->text().toStdString(), c.Caption);
    EXPECT_EQ(actions.Action(c.Action)->statusTip().toStdString(), c.Hint);
  }
}

TEST(MainActions, EnablingFollowsThePageSelectionAndWriteRight) {
  QObject owner;
  TMainActions actions(&owner);
  // Before any UpdateEnabling call, an action that needs a selected job is off and Settings is on.
  EXPECT_FALSE(actions.Action(A::EditJob)->isEnabled());
  EXPECT_TRUE(actions.Action(A::Settings)->isEnabled());
  core::TEnablingState state;
  state.JobSelected = true;
  state.CanReadWrite = true;
  actions.UpdateEnabling(state);
  EXPECT_TRUE(actions.Action(A::EditJob)->isEnabled());
  // Dropping the write right turns off EditJob, whose row needs it, but keeps RunJobNow, which
  // needs no write right. LiveView stays off regardless.
  state.CanReadWrite = false;
  actions.UpdateEnabling(state);
  EXPECT_FALSE(actions.Action(A::EditJob)->isEnabled());
  EXPECT_TRUE(actions.Action(A::RunJobNow)->isEnabled());
  EXPECT_FALSE(actions.Action(A::LiveView)->isEnabled());
}

TEST(MainActions, TriggeringRunsTheHandler) {
  QObject owner;
  TMainActions actions(&owner);
  int runs = 0;
  // The handler counts by reference, so one trigger must give exactly one run.
  actions.SetHandler(A::About, [&runs] { ++runs; });
  actions.Action(A::About)->trigger();
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace harlune::ui

namespace harlune::ui {
namespace {

// The captions of a menu's items in order, a dash for each separator.
std::vector<std::string> Captions(const QList<QAction*>& actions) {
  // Separators appear as "-", so the list shows where they fall.
  std::vector<std::string> captions;
  for (const QAction* action : actions) captions.push_back(action->isSeparator() ? "-" : action->text().toStdString());
  return captions;
}

TEST(MainActions, MenusOfferTheirActionsInOrder) {
  QObject owner;
  TMainActions actions(&owner);
  // The job popup holds two separators, one on each side of Create Alarm Rule.
  EXPECT_EQ(Captions(actions.MenuActions(TActionMenu::JobListPopup)),
            (std::vector<std::string>{"Add job", "Edit Job", "Copy Job", "Delete Job", "Run now", "-",
                                      "Create Alarm Rule", "-", "Live View"}));
  EXPECT_EQ(Captions(actions.MenuActions(TActionMenu::FilterToolBar)),
            (std::vector<std::string>{"Add filter", "Edit filter", "Delete filter", "-", "Clear filter"}));
  EXPECT_EQ(Captions(actions.MenuActions(TActionMenu::HelpMenu)),
            (std::vector<std::string>{"Help", "Follow us on Facebook", "Follow us on Twitter", "About"}));
}

}  // namespace
}  // namespace harlune::ui

namespace harlune::ui {
namespace {

TEST(MainActions, AMenuKeepsBothSeparatorsOfTheJobPopup) {
  QWidget owner;
  TMainActions actions(&owner);
  QMenu menu;
  // Adding the same actions to a real QMenu must keep both separators in their places.
  menu.addActions(actions.MenuActions(TActionMenu::JobListPopup));
  EXPECT_EQ(Captions(menu.actions()), (std::vector<std::string>{"Add job", "Edit Job", "Copy Job", "Delete Job",
                                                                "Run now", "-", "Create Alarm Rule", "-", "Live View"}));
}

}  // namespace
}  // namespace harlune::ui
