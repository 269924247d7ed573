// The main window's actions on the real window over a real database: the job actions with
// scripted dialogs and boxes, and the enabling that follows page, selection and write right.
#include <QMenu>
#include <QToolButton>

#include "console/core/DialogCheck.h"
#include "console/core/ListTexts.h"
#include "console/ui/MessageBoxes.h"
#include "tests/mainwindow/MainWindowFixture.h"

namespace harlune::testing {
namespace {

using A = core::TMainAction;

class MainActionsTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    StartWindow();
    ui::TMainActionDialogs dialogs;
    dialogs.JobDialog = [this](int mode, model::THLJob& job) {
      dialogModes_.push_back(mode);
      if (!dialogName_.empty()) job.Name = dialogName_;
      job.JobType = 1;
      job.Agent = "CONSOLEPC";
      return dialogConfirms_;
    };
    dialogs.Confirm = [this](const std::string& caption, const std::string& text) { return boxes_.Question(caption, text); };
    dialogs.Inform = [this](const std::string& caption, const std::string& text) { boxes_.Error(caption, text); };
    dialogs.About = [] {};
    Window().SetActionDialogs(std::move(dialogs));
    Window().ShowPageMode(core::PageJobs);
  }

  void TearDown() override {
    // A pass started by a test ends before the window goes.
    for (int i = 0; i < 1000 && Core().JobPassUnderway(); ++i) QTest::qWait(10);
    MainWindowFixture::TearDown();
  }

  QAction* Action(A action) { return Window().Actions().Action(action); }
  bool Enabled(A action) { return Action(action)->isEnabled(); }

  // Selects the job's row as a click would.
  void SelectJobRow(const std::string& name) {
    Window().SelectJob(JobId(name));
    ASSERT_EQ(Core().SelectedJobId, JobId(name));
  }

  // What the database holds now, read through an interface of the test's own.
  std::unique_ptr<model::TDBInterface> FreshInterface() {
    auto db = console_->NewInterface();
    db->Connect();
    db->LoadJobs();
    db->LoadAlarmRules();
    db->LoadAlarms();
    return db;
  }

  static bool Holds(const model::THLJobList& jobs, int32_t jobId) {
    for (int32_t i = 0; i < jobs.Count(); ++i)
      if (jobs.GetItem(i).Id == jobId) return true;
    return false;
  }

  model::THLJob* CachedJob(int32_t jobId) {
    for (int32_t i = 0; i < Db().JobList.Count(); ++i)
      if (Db().JobList.GetItem(i).Id == jobId) return &Db().JobList.GetItem(i);
    return nullptr;
  }

  QToolButton* RibbonButton(const QString& pane, const QString& caption) {
    for (auto* found : Window().Ribbon()->findChildren<ui::TRibbonPane*>()) {
      if (found->Caption() != pane) continue;
      for (auto* button : found->findChildren<QToolButton*>())
        if (button->text() == caption) return button;
    }
    return nullptr;
  }

  ui::TScriptedMessageBoxes boxes_;
  std::vector<int> dialogModes_;
  std::string dialogName_ = "Ping Printer";
  bool dialogConfirms_ = true;
};

TEST_F(MainActionsTest, AddJobStoresTheJobWithItsDefaultRuleAndSelectsIt) {
  ASSERT_TRUE(Enabled(A::AddJob));
  // The new job is selected before its default rule is stored.
  std::vector<bool> ruleStoredAtSelection;
  const auto watch = QObject::connect(Window().JobListView()->selectionModel(), &QItemSelectionModel::selectionChanged, [&] {
    ruleStoredAtSelection.push_back(FreshInterface()->AlarmRuleExistsForJob(Core().SelectedJobId));
  });
  Action(A::AddJob)->trigger();
  QObject::disconnect(watch);
  EXPECT_EQ(ruleStoredAtSelection, std::vector<bool>{false});

  EXPECT_EQ(dialogModes_, std::vector<int>{core::DialogModeAdd});
  auto db = FreshInterface();
  const int32_t jobId = db->GetJobIdByName("Ping Printer");
  ASSERT_NE(jobId, core::kNoSelection);
  EXPECT_TRUE(db->AlarmRuleExistsForJob(jobId));
  EXPECT_TRUE(Db().AlarmRuleExistsForJob(jobId));  // the rule list is reloaded
  EXPECT_EQ(Core().SelectedJobId, jobId);
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_FALSE(Core().tmrRunJobs.isActive());  // this console is not the master
  EXPECT_TRUE(Core().tmrRefreshJobs.isActive());
}

TEST_F(MainActionsTest, AJobNameTakenInAnyCaseIsRefusedForAddAndCopy) {
  const int32_t jobsBefore = FreshInterface()->JobList.Count();
  const struct {
    A Action;
    std::string Name;
  } cases[] = {{A::AddJob, "ping ROUTER"}, {A::CopyJob, ""}};  // a copy keeps the copied job's name
  for (const auto& row : cases) {
    SCOPED_TRACE(row.Name);
    SelectJobRow("Ping Router");
    boxes_.Clear();
    dialogName_ = row.Name;
    Action(row.Action)->trigger();
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].Caption, "Job already exists");
    EXPECT_EQ(boxes_.Shown()[0].Text, "A job with that name already exists, please choose a different name");
    EXPECT_EQ(FreshInterface()->JobList.Count(), jobsBefore);
  }
  EXPECT_EQ(dialogModes_, (std::vector<int>{core::DialogModeAdd, core::DialogModeCopy}));
}

TEST_F(MainActionsTest, CopyJobStoresANewJobWithItsRuleAndEditUpdatesTheSelectedOne) {
  SelectJobRow("Ping Router");
  dialogName_ = "Ping Router 2";
  Action(A::CopyJob)->trigger();
  auto db = FreshInterface();
  const int32_t copyId = db->GetJobIdByName("Ping Router 2");
  ASSERT_NE(copyId, core::kNoSelection);
  EXPECT_TRUE(db->AlarmRuleExistsForJob(copyId));
  EXPECT_NE(db->GetJobIdByName("Ping Router"), core::kNoSelection);

  SelectJobRow("Ping Router");
  dialogName_ = "Ping Gateway";
  Window().Hooks().EditJob();  // the double-click
  EXPECT_EQ(dialogModes_, (std::vector<int>{core::DialogModeCopy, core::DialogModeEdit}));
  db = FreshInterface();
  EXPECT_EQ(db->GetJobIdByName("Ping Router"), core::kNoSelection);
  EXPECT_EQ(db->GetJobIdByName("Ping Gateway"), Core().SelectedJobId);
}

TEST_F(MainActionsTest, DeleteJobAsksAndOnYesFlagsTheJobWithItsRulesAndAlarms) {
  const std::string name = "Check Space on My C Drive";
  const int32_t jobId = JobId(name);
  SelectJobRow(name);
  boxes_.AnswerNext(false);
  Action(A::DeleteJob)->trigger();
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].Caption, "Delete Job");
  EXPECT_EQ(boxes_.Shown()[0].Text,
            "Are you sure. Delete the Job \"Check Space on My C Drive\"?\r\rThis will also delete any Alarm Rules and "
            "Alarms that are associated with this job.");
  EXPECT_TRUE(Holds(FreshInterface()->JobList, jobId));

  boxes_.AnswerNext(true);
  Action(A::DeleteJob)->trigger();
  auto db = FreshInterface();
  EXPECT_FALSE(Holds(db->JobList, jobId));
  EXPECT_FALSE(db->AlarmRuleExistsForJob(jobId));
  EXPECT_EQ(db->AlarmList.Count(), 0);
  EXPECT_FALSE(Holds(Db().JobList, jobId));  // the lists are reloaded
  EXPECT_EQ(Window().AlarmListView()->topLevelItemCount(), 0);
  WaitForCharts();
  EXPECT_EQ(Window().Charts()->currentWidget(), Window().Charts()->NoResultsLabel());
}

TEST_F(MainActionsTest, ADeletedJobLeavesNoTextAboutItInTheChartArea) {
  const std::string name = "File Check";  // no results: its charts say so, naming it
  SelectJobRow(name);
  WaitForCharts();
  const QLabel* label = Window().Charts()->NoResultsLabel();
  ASSERT_TRUE(label->text().contains(QString::fromStdString("\"" + name + "\"")));
  boxes_.AnswerNext(true);
  Action(A::DeleteJob)->trigger();
  WaitForCharts();
  EXPECT_EQ(Window().Charts()->currentWidget(), label);
  EXPECT_EQ(label->text().toStdString(), core::kNoResultsDesignText);
}

TEST_F(MainActionsTest, RunNowMarksTheSelectedJobAndStartsAPass) {
  const int32_t jobId = JobId("Uptime of server");
  SelectJobRow("Uptime of server");
  ASSERT_TRUE(Enabled(A::RunJobNow));
  Action(A::RunJobNow)->trigger();
  const model::THLJob* cached = CachedJob(jobId);
  ASSERT_NE(cached, nullptr);
  EXPECT_TRUE(cached->RunNow);
  EXPECT_TRUE(Core().JobPassUnderway());
  model::THLJob stored;
  FreshInterface()->GetJob(jobId, stored);
  EXPECT_EQ(stored.NextRunTime, model::kZeroDateTime);
}

TEST_F(MainActionsTest, EnablingFollowsPageSelectionAndWriteRight) {
  Window().JobListView()->clearSelection();
  EXPECT_TRUE(Enabled(A::AddJob));
  EXPECT_FALSE(Enabled(A::EditJob));
  EXPECT_FALSE(Enabled(A::RunJobNow));
  QToolButton* edit = RibbonButton("Jobs", "Edit");
  ASSERT_NE(edit, nullptr);
  EXPECT_FALSE(edit->isEnabled());

  SelectJobRow("Ping Router");
  for (A action : {A::EditJob, A::CopyJob, A::DeleteJob, A::RunJobNow}) EXPECT_TRUE(Enabled(action));
  EXPECT_TRUE(edit->isEnabled());
  EXPECT_FALSE(Enabled(A::LiveView));

  Window().ShowPageMode(core::PageAgents);
  EXPECT_FALSE(Enabled(A::EditJob));
  EXPECT_FALSE(Enabled(A::AddJob));
  Window().ShowPageMode(core::PageJobs);

  Core().LoggedInUser.CanReadWrite = false;
  Window().UpdateActionEnabling();
  EXPECT_FALSE(Enabled(A::AddJob));
  EXPECT_FALSE(Enabled(A::EditJob));
  EXPECT_TRUE(Enabled(A::RunJobNow));
  EXPECT_TRUE(Enabled(A::AddFilter));
  EXPECT_TRUE(Enabled(A::Settings));
  // Without the right the double-click opens nothing.
  Window().Hooks().EditJob();
  EXPECT_TRUE(dialogModes_.empty());
}

TEST_F(MainActionsTest, ThePopupsOfferTheirActionsInOrder) {
  QStringList captions;
  for (QAction* action : Window().JobListView()->actions()) captions << (action->isSeparator() ? "-" : action->text());
  EXPECT_EQ(captions, (QStringList{"Add job", "Edit Job", "Copy Job", "Delete Job", "Run now", "-", "Create Alarm Rule",
                                   "-", "Live View"}));
  EXPECT_EQ(Window().AlarmListView()->actions().value(0), Action(A::ClearAlarm));
  captions.clear();
  for (QAction* action : Window().FilterToolBar()->actions()) captions << (action->isSeparator() ? "-" : action->text());
  EXPECT_EQ(captions, (QStringList{"Add filter", "Edit filter", "Delete filter", "-", "Clear filter"}));
  ASSERT_NE(RibbonButton("Help", "Help"), nullptr);
}

TEST_F(MainActionsTest, AgentActionsQueueForTheSelectedAgentOnly) {
  Core().SelectedAgentId = core::kNoSelection;
  Action(A::EnableAgentLogging)->trigger();
  EXPECT_EQ(Core().ActionQueue.Count(), 0);
  Core().SelectedAgentId = Db().AgentList.GetItem(0).Id;
  Action(A::EnableAgentLogging)->trigger();
  Action(A::DisableAgentLogging)->trigger();
  Action(A::GetAgentVersion)->trigger();
  ASSERT_EQ(Core().ActionQueue.Count(), 3);
}

}  // namespace
}  // namespace harlune::testing
