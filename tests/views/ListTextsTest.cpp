/*
 * Checks the fixed texts, widths and image numbers the console's lists show: the column captions
 * of each list and of the status bar panels, the texts of agent, alarm and user rows, the alarm
 * job images by job type, and the main pages with their links to ribbon tabs. Each test calls the
 * core functions directly with hand-built records, so no widget is needed. The alarm row test
 * takes its clock from ViewFixtures, so its relative date text always comes out the same.
 */
#include <gtest/gtest.h>

#include "console/core/ListTexts.h"
#include "ViewFixtures.h"

namespace harlune::core {
namespace {

TEST(ListTexts, ColumnsOfEveryList) {
  // Reduces a column span to its captions, so a whole list, in order, can be compared in one
  // EXPECT_EQ.
  const auto captions = [](std::span<const TListColumn> columns) {
    std::vector<std::string> out;
    for (const TListColumn& c : columns) out.emplace_back(c.Caption);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(captions(JobListColumns()), (V{"Run - Name", "Type", "Frequency", "Last run", "Next run", "Agent"}));
  EXPECT_EQ(captions(AgentListColumns()), (V{"Agent name", "Known as", "Version", "Logging"}));
  EXPECT_EQ(captions(AlarmListColumns()), (V{"Generated", "Job", "Alarm info"}));
  EXPECT_EQ(captions(AlarmRuleListColumns()), (V{"Job name", "Info"}));
  EXPECT_EQ(captions(UserListColumns()), (V{"Login", "Name", "Email"}));
  EXPECT_EQ(captions(FilterListColumns()), (V{"Filters"}));
  EXPECT_EQ(captions(StatusPanels()), (V{"Job(s)", "Agent(s)", "Alarm Rule(s)", "Alarm(s)"}));
  // Index 2 is the Frequency column and index 5 the Agent column, going by the captions checked
  // above.
  EXPECT_EQ(JobListColumns()[2].Width, 75);
  EXPECT_EQ(JobListColumns()[5].Width, 100);
  // Alarm info, the last alarm column, sizes itself instead of keeping a fixed width.
  EXPECT_TRUE(AlarmListColumns()[2].AutoSize);
  EXPECT_EQ(StatusPanels()[0].Width, 195);
}

TEST(ListTexts, AgentRows) {
  model::THLAgent agent;
  agent.AgentName = "SERVER1";
  agent.KnownAs = "File server";
  TAgentRowTexts texts = AgentRowTexts(agent);
  EXPECT_EQ(texts.Name, "SERVER1");
  EXPECT_EQ(texts.KnownAs, "File server");
  // A fresh agent with no version yet reads "Querying...", and logging off reads "No"; setting
  // both fields below switches these texts.
  EXPECT_EQ(texts.Version, "Querying...");
  EXPECT_EQ(texts.Logging, "No");
  agent.AgentLogEnabled = true;
  agent.AgentVersion = "2.0.1";
  texts = AgentRowTexts(agent);
  EXPECT_EQ(texts.Logging, "Yes");
  EXPECT_EQ(texts.Version, "2.0.1");
  // AgentRowImage takes no agent, so every agent row gets image 23.
  EXPECT_EQ(AgentRowImage(), 23);
}

TEST(ListTexts, AlarmJobImagesByType) {
  // Pairs of job type and expected image: types 2, 3 and 9 share image 18, while types 0, 11 to 16
  // and 99 all give -1.
  const std::pair<int32_t, int32_t> cases[] = {{1, 22}, {2, 18}, {3, 18}, {9, 18}, {4, 16}, {5, 15},
                                               {6, 14}, {7, 38}, {8, 20}, {10, 21}, {11, -1}, {12, -1},
                                               {13, -1}, {14, -1}, {15, -1}, {16, -1}, {0, -1}, {99, -1}};
  // Streaming the type into the message names the case that failed.
  for (const auto& [type, image] : cases) EXPECT_EQ(AlarmJobImage(type), image) << type;
}

TEST(ListTexts, AlarmRowsAndStyle) {
  model::THLAlarm alarm;
  alarm.AlarmDateTime = testing::FixedNow();
  alarm.Info = "Disk space below 10 GB";
  // The job name and type are passed in, not read from the alarm; type 6 gives image 14, as in the
  // table above. The alarm time equals FixedNow and the context's clock returns FixedNow, so
  // Generated reads "Today at 12:00:00".
  const TAlarmRowTexts texts = AlarmRowTexts(alarm, "Check Space", 6, testing::FixedTextContext());
  EXPECT_EQ(texts.Generated, "Today at 12:00:00");
  EXPECT_EQ(texts.JobName, "Check Space");
  EXPECT_EQ(texts.JobImage, 14);
  EXPECT_EQ(texts.Info, "Disk space below 10 GB");
  // AlarmRowStyle takes no alarm, so every alarm row is bold, in the failure colour, with image
  // 30.
  const TRowStyle style = AlarmRowStyle();
  EXPECT_TRUE(style.Bold);
  EXPECT_EQ(style.Foreground, TForeground::Colour);
  EXPECT_EQ(style.ForegroundColour, kFailureColour);
  EXPECT_EQ(style.Image, 30);
}

TEST(ListTexts, UserRows) {
  model::THLUser user;
  user.UserName = "admin";
  user.UserFullName = "Ada Admin";
  user.SMTPEmail = "ada@example.org";
  user.Selected = false;
  const TUserRowTexts texts = UserRowTexts(user);
  EXPECT_FALSE(texts.Checked);
  EXPECT_EQ(texts.Login, "admin");
  EXPECT_EQ(texts.Name, "Ada Admin");
  EXPECT_EQ(texts.Email, "ada@example.org");
  EXPECT_EQ(UserRowImage(), 50);
  EXPECT_EQ(FilterRowImage(), 59);
}

TEST(ListTexts, PagesAndRibbonTabs) {
  // ASSERT stops the test here, so indexes 5 and 6 below never run past a shorter list.
  ASSERT_EQ(MainPages().size(), 7u);
  EXPECT_EQ(MainPages()[5].Caption, "View Only");
  EXPECT_EQ(MainPages()[6].Image, 76);
  EXPECT_EQ(RibbonTabCaptions()[TabAlarmRules], "ALARM RULES");
  // IsMainPage accepts exactly 0 to 6, one mode per entry of MainPages; -1 and 7 lie just outside
  // that range.
  for (int32_t mode : {-1, 7}) EXPECT_FALSE(IsMainPage(mode));
  for (int32_t mode = 0; mode < 7; ++mode) EXPECT_TRUE(IsMainPage(mode));
  EXPECT_EQ(RibbonTabOfPage(PageJobs), TabJobs);
  EXPECT_EQ(RibbonTabOfPage(PageAlarms), TabAlarms);
  // Pages 1, 2, 4, 5 and 6 have no tab of their own, so the result tests false.
  for (int32_t page : {1, 2, 4, 5, 6}) EXPECT_FALSE(RibbonTabOfPage(page)) << page;
  EXPECT_EQ(PageOfRibbonTab(TabAgents), PageAgents);
  EXPECT_EQ(PageOfRibbonTab(TabUsers), PageUsers);
  // The File, Tools and Help tabs lead to no page, so their result tests false.
  for (int32_t tab : {TabFile, TabTools, TabHelp}) EXPECT_FALSE(PageOfRibbonTab(tab));
}

}  // namespace
}  // namespace harlune::core
