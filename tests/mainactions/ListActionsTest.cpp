// The side lists' actions on the real window over a real database with scripted dialogs and boxes:
// alarm rules, alarms, users and filters.
#include "console/core/DialogCheck.h"
#include "console/core/ListTexts.h"
#include "console/ui/MessageBoxes.h"
#include "tests/mainwindow/MainWindowFixture.h"

namespace harlune::testing {
namespace {

using A = core::TMainAction;

// Starts the window and installs scripted dialogs that always accept. The user and filter dialogs
// record the mode they were opened in, so a test can check the order Add then Edit. Message boxes
// are recorded in boxes_, which answers questions as queued by AnswerNext.
class ListActionsTest : public MainWindowFixture {
 protected:
  // The base SetUp runs before StartWindow, and the dialogs are installed only once the window
  // exists.
  void SetUp() override {
    MainWindowFixture::SetUp();
    StartWindow();
    ui::TMainActionDialogs dialogs;
    dialogs.Confirm = [this](const std::string& caption, const std::string& text) { return boxes_.Question(caption, text); };
    dialogs.Inform = [this](const std::string& caption, const std::string& text) { boxes_.Error(caption, text); };
    // The edit test reads back the 25 set here to prove the dialog's changes are stored.
    dialogs.AlarmRuleDialog = [](const model::THLJob&, model::THLAlarmRule& rule) {
      rule.MinDiskSpace = 25;
      return true;
    };
    dialogs.UserDialog = [this](int mode, model::THLUser& user) {
      modes_.push_back(mode);
      user.UserName = "operator";
      user.UserFullName = "Operator";
      user.UserPassword = "pw";
      return true;
    };
    dialogs.FilterDialog = [this](int mode, model::THLFilter& filter) {
      modes_.push_back(mode);
      filter.FilterStr = "Ping";
      return true;
    };
    Window().SetActionDialogs(std::move(dialogs));
  }

  // Enabling is refreshed first because it follows page and selection. Asserting that the action
  // is enabled makes a disabled action fail the test instead of silently doing nothing.
  void Run(A action) {
    Window().UpdateActionEnabling();
    ASSERT_TRUE(Window().Actions().Action(action)->isEnabled());
    Window().Actions().Action(action)->trigger();
  }

  // Clearing before setting the current item leaves exactly that row selected, as a click would.
  static void SelectRow(QTreeWidget* list, int row) {
    list->clearSelection();
    list->setCurrentItem(list->topLevelItem(row));
  }

  ui::TScriptedMessageBoxes boxes_;
  std::vector<int> modes_;
};

// The first job already has a rule in the fixture data, so only the refusal box appears. The
// second job gets a new rule, which brings the total to two.
TEST_F(ListActionsTest, CreateAlarmRuleRefusesASecondRuleAndStoresTheFirst) {
  Window().ShowPageMode(core::PageJobs);
  const struct {
    const char* Job;
    const char* Caption;
    const char* Text;
  } cases[] = {{"Check Space on My C Drive", "Alarm Rule already exists", "An Alarm Rule already exists for this Job"},
               {"Ping Router", "Alarm Rule created successfully", "Alarm Rule created successfully"}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.Job);
    // Clearing per row keeps Shown()[0] this row's own box.
    boxes_.Clear();
    Window().SelectJob(JobId(row.Job));
    Run(A::AddAlarmRule);
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].Caption, row.Caption);
    EXPECT_EQ(boxes_.Shown()[0].Text, row.Text);
    EXPECT_TRUE(Db().AlarmRuleExistsForJob(JobId(row.Job)));
  }
  EXPECT_EQ(Db().AlarmRuleList.Count(), 2);
}

TEST_F(ListActionsTest, EditAndDeleteAlarmRule) {
  Window().ShowPageMode(core::PageAlarmRules);
  SelectRow(Window().AlarmRuleListView(), 0);
  const int32_t ruleId = Core().SelectedAlarmRuleId;
  Run(A::EditAlarmRule);
  model::THLAlarmRule rule;
  Db().GetAlarmRule(ruleId, rule);
  EXPECT_EQ(rule.MinDiskSpace, 25);

  // Yes to the delete question, which is the only box shown; after it the rule list is empty.
  boxes_.AnswerNext(true);
  Run(A::DeleteAlarmRule);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].Caption, "Delete Alarm Rule");
  EXPECT_EQ(boxes_.Shown()[0].Text, "Are you sure. Delete the selected Alarm Rule?");
  EXPECT_EQ(Db().AlarmRuleList.Count(), 0);
}

TEST_F(ListActionsTest, ClearAlarmsFlagsEverySelectedAlarmAndLeavesNoneSelected) {
  for (int i = 0; i < 2; ++i) {
    model::THLAlarm alarm;
    alarm.JobId = JobId("Ping Router");
    alarm.Info = "Down";
    Db().AddAlarm(alarm);
  }
  // The page shows the added alarms only after the refresh. The fixture already holds one alarm,
  // so two added make three rows.
  Core().RefreshAlarms();
  Window().ShowPageMode(core::PageAlarms);
  QTreeWidget* alarms = Window().AlarmListView();
  ASSERT_EQ(alarms->topLevelItemCount(), 3);
  alarms->selectAll();
  Run(A::ClearAlarm);
  EXPECT_EQ(Db().AlarmList.Count(), 0);
  EXPECT_EQ(alarms->topLevelItemCount(), 0);
  EXPECT_EQ(Core().SelectedAlarmId, core::kNoSelection);
  // Clearing alarms asks nothing, unlike the deletes.
  EXPECT_TRUE(boxes_.Shown().empty());  // no confirmation
}

TEST_F(ListActionsTest, UsersAreAddedEditedAndDeletedAfterTheQuestion) {
  Window().ShowPageMode(core::PageUsers);
  Run(A::AddUser);
  // The fixture holds one user, so the new one sits at index 1.
  ASSERT_EQ(Db().UserList.Count(), 2);
  Window().SelectUser(Db().UserList.GetItem(1).Id);
  const int32_t userId = Core().SelectedUserId;
  ASSERT_NE(userId, core::kNoSelection);
  // Hooks().EditUser stands in for the double-click and opens the dialog in edit mode.
  Window().Hooks().EditUser();  // the double-click
  EXPECT_EQ(modes_, (std::vector<int>{core::DialogModeAdd, core::DialogModeEdit}));

  // A No answer leaves the count unchanged; the following Yes removes one user. Both questions are
  // recorded, so the second one sits at index 1.
  boxes_.AnswerNext(false);
  Run(A::DeleteUser);
  EXPECT_EQ(Db().UserList.Count(), 2);
  boxes_.AnswerNext(true);
  Run(A::DeleteUser);
  EXPECT_EQ(Db().UserList.Count(), 1);
  ASSERT_EQ(boxes_.Shown().size(), 2u);
  EXPECT_EQ(boxes_.Shown()[1].Caption, "Delete the selected User");
  EXPECT_EQ(boxes_.Shown()[1].Text, "Are you sure. Delete the selected User?");
}

TEST_F(ListActionsTest, FiltersAreAddedDeletedAndCleared) {
  Window().ShowPageMode(core::PageJobs);
  Run(A::AddFilter);
  ASSERT_EQ(Db().FilterList.Count(), 2);

  // Selecting a filter row sets FilterText. ClearFilter must reset both the selection and the
  // text, after which the filtered jobs equal all jobs.
  SelectRow(Window().FilterListView(), 0);
  ASSERT_NE(Core().SelectedFilterId, core::kNoSelection);
  ASSERT_FALSE(Core().FilterText.empty());
  Run(A::ClearFilter);
  EXPECT_EQ(Core().SelectedFilterId, core::kNoSelection);
  EXPECT_TRUE(Core().FilterText.empty());
  EXPECT_EQ(Core().FilteredJobs.Count(), Db().JobList.Count());

  SelectRow(Window().FilterListView(), 0);
  // The filter is read before the delete so the expected text can quote its FilterStr.
  model::THLFilter filter;
  Db().GetFilter(Core().SelectedFilterId, filter);
  boxes_.AnswerNext(true);
  Run(A::DeleteFilter);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].Caption, "Delete Filter");
  EXPECT_EQ(boxes_.Shown()[0].Text, "Are you sure. Delete the Filter \"" + filter.FilterStr + "\"?");
  EXPECT_EQ(Db().FilterList.Count(), 1);
}

}  // namespace
}  // namespace harlune::testing
