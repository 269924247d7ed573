// The ribbon: a user's tab click reports once, a handler that moves the ribbon does not run again,
// and buttons run their actions.
#include <QAction>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "console/core/ListTexts.h"
#include "console/ui/Ribbon.h"

namespace harlune::ui {
namespace {

class RibbonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::string_view caption : core::RibbonTabCaptions()) Ribbon.AddTab(QString::fromUtf8(caption));
    Pane = Ribbon.AddPane(core::TabJobs, "Jobs");
    Ribbon.resize(900, 120);
    Ribbon.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Ribbon));
  }

  void ClickTab(int tab) {
    QTest::mouseClick(Ribbon.TabBar(), Qt::LeftButton, {}, Ribbon.TabBar()->tabRect(tab).center());
  }

  TRibbon Ribbon;
  TRibbonPane* Pane = nullptr;
};

TEST_F(RibbonTest, TabClicksReportOnceWithoutRecursion) {
  std::vector<int> clicks;
  // A handler like ShowPage: every shown page moves the ribbon to the JOBS tab.
  QObject::connect(&Ribbon, &TRibbon::TabClicked, [&](int tab) {
    clicks.push_back(tab);
    Ribbon.SetActiveTab(core::TabJobs);
  });
  ClickTab(core::TabAgents);
  ClickTab(core::TabAlarms);
  EXPECT_EQ(clicks, (std::vector<int>{core::TabAgents, core::TabAlarms}));
  EXPECT_EQ(Ribbon.ActiveTab(), core::TabJobs);

  Ribbon.SetActiveTab(core::TabUsers);  // from code: no click
  Ribbon.SetActiveTab(99);              // no such tab: nothing
  EXPECT_EQ(clicks.size(), 2u);
  EXPECT_EQ(Ribbon.ActiveTab(), core::TabUsers);
}

TEST_F(RibbonTest, ClickedTabBecomesActive) {
  ClickTab(core::TabHelp);
  EXPECT_EQ(Ribbon.ActiveTab(), core::TabHelp);
  ClickTab(core::TabHelp);  // the active tab clicked again still reports
  int reported = -1;
  QObject::connect(&Ribbon, &TRibbon::TabClicked, [&](int tab) { reported = tab; });
  ClickTab(core::TabHelp);
  EXPECT_EQ(reported, core::TabHelp);
}

TEST_F(RibbonTest, CaptionsAndButtons) {
  EXPECT_EQ(Ribbon.TabCount(), 8);
  EXPECT_EQ(Ribbon.TabCaption(core::TabAlarmRules), "ALARM RULES");
  Ribbon.SetTabCaption(core::TabAlarms, "ALARMS (3)");
  EXPECT_EQ(Ribbon.TabCaption(core::TabAlarms), "ALARMS (3)");
  EXPECT_THROW(Ribbon.AddPane(42, "x"), std::out_of_range);

  QAction add("Add");
  QAction clear("Clear Alarm(s)");
  int runs = 0;
  QObject::connect(&add, &QAction::triggered, [&] { ++runs; });
  QToolButton* large = Pane->AddLargeButton(&add);
  QToolButton* small = Pane->AddSmallButton(&clear);
  EXPECT_EQ(large->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
  EXPECT_EQ(small->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
  Ribbon.SetActiveTab(core::TabJobs);
  QTest::qWait(10);
  QTest::mouseClick(large, Qt::LeftButton);
  EXPECT_EQ(runs, 1);
  add.setEnabled(false);
  EXPECT_FALSE(large->isEnabled());
  EXPECT_EQ(Pane->Caption(), "Jobs");
}

}  // namespace
}  // namespace harlune::ui
