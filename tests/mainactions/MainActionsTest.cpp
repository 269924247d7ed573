// The main window's actions on the real window over a real database: the job actions with
// scripted dialogs and boxes, and the enabling that follows page, selection and write right.
#include <QMenu>
#include <QScrollBar>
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

  void Answered(const std::string& name);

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
  const ui::TFittedLabel* label = Window().Charts()->NoResultsLabel();
  ASSERT_TRUE(label->WholeText().contains(QString::fromStdString("\"" + name + "\"")));
  boxes_.AnswerNext(true);
  Action(A::DeleteJob)->trigger();
  WaitForCharts();
  EXPECT_EQ(Window().Charts()->currentWidget(), label);
  EXPECT_EQ(label->WholeText().toStdString(), core::kNoResultsDesignText);
}

// A ping answer of the job stored as the result handler stores it, and the charts of the
// selected job drawn again, as after an answer.
void MainActionsTest::Answered(const std::string& name) {
  model::THLResult result;
  result.JobId = JobId(name);
  result.JobType = 1;
  result.PingResultType = 0;
  result.LastRunTime = model::Now();
  ASSERT_TRUE(Db().AddResult(result));
  Window().ResultStored(result);
  Window().RangeBar()->Button(Core().GraphRange)->click();
  WaitForCharts();
}

// The chart area after a delete names a job only where it shows that job's own state: a hidden
// page keeps an old text, which must not come back.
TEST_F(MainActionsTest, AfterADeleteTheChartAreaNamesNoJobWhoseStateItDoesNotShow) {
  const auto label = [this] { return Window().Charts()->NoResultsLabel()->WholeText().toStdString(); };
  dialogName_ = "Ping Printer";  // added as a new user would, with a 10 s interval
  Answered("Ping Router");
  Action(A::AddJob)->trigger();
  WaitForCharts();
  ASSERT_EQ(Core().SelectedJobId, JobId("Ping Printer"));
  ASSERT_NE(label().find("\"Ping Printer\""), std::string::npos);  // no results yet
  Answered("Ping Printer");                                        // its first answer: a chart
  ASSERT_NE(Window().Charts()->currentWidget(), Window().Charts()->NoResultsLabel());
  SelectJobRow("Ping Router");  // a job with results
  WaitForCharts();
  ASSERT_NE(Window().Charts()->currentWidget(), Window().Charts()->NoResultsLabel());
  boxes_.AnswerNext(true);
  Action(A::DeleteJob)->trigger();
  WaitForCharts();
  EXPECT_EQ(Window().Charts()->currentWidget(), Window().Charts()->NoResultsLabel());
  EXPECT_EQ(label(), core::kNoResultsDesignText);

  // The area shows another job's own state (a heartbeat job selected keeps it): that stays.
  model::THLJob heartbeat;
  heartbeat.Name = "Agent heartbeat";
  heartbeat.JobType = 13;
  heartbeat.Agent = "CONSOLEPC";
  Db().AddJob(heartbeat);
  Core().RefreshJobs();
  SelectJobRow("File Check");  // no results: the area says so, naming it
  WaitForCharts();
  const std::string aboutFileCheck = label();
  ASSERT_NE(aboutFileCheck.find("\"File Check\""), std::string::npos);
  SelectJobRow("Agent heartbeat");
  WaitForCharts();
  boxes_.AnswerNext(true);
  Action(A::DeleteJob)->trigger();
  WaitForCharts();
  EXPECT_EQ(label(), aboutFileCheck);
}

// After a delete the rows that were in view stay where they were, unless the deleted row was
// above them; also while another job awaits its answer, when the jobs are not reloaded: the
// deleted job leaves the list at once and nothing is selected.
TEST_F(MainActionsTest, ADeleteKeepsTheRowsInViewWhereTheDeletedRowWasNotAboveThem) {
  for (int i = 0; i < 30; ++i) {
    model::THLJob job;
    job.Name = "Job " + std::to_string(100 + i);
    job.JobType = 1;
    job.Agent = "CONSOLEPC";
    Db().AddJob(job);
  }
  Core().RefreshJobs();
  const int32_t awaitingId = JobId("Uptime of server");
  QTreeView* view = Window().JobListView();
  const auto topRow = [view] { return view->indexAt(QPoint(4, 4)).data().toString().toStdString(); };
  const struct {
    const char* Case;
    int RowFromTop;  // of the deleted row, in the view
    bool AnotherAwaits;
  } cases[] = {{"in the middle of the view", 1, false},
               {"the top row of the view", 0, false},
               {"while another job awaits its answer", 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    view->verticalScrollBar()->setValue(10);
    QTest::qWait(10);
    const int row = view->indexAt(QPoint(4, 4)).row() + c.RowFromTop;
    const std::string deleted = view->model()->index(row, 0).data().toString().toStdString();
    Window().SelectJob(JobId(deleted));
    const std::string top =
        c.RowFromTop == 0 ? view->model()->index(row + 1, 0).data().toString().toStdString() : topRow();
    for (int32_t i = 0; i < Db().JobList.Count(); ++i) Db().JobList.GetItem(i).Running = 0;  // no answer due
    ASSERT_NE(CachedJob(awaitingId), nullptr);
    CachedJob(awaitingId)->Running = c.AnotherAwaits ? 1 : 0;
    const int rowsBefore = view->model()->rowCount();
    boxes_.AnswerNext(true);
    Action(A::DeleteJob)->trigger();
    // The delete may have reloaded the jobs, freeing the cached ones: the job is looked up again.
    if (model::THLJob* awaiting = CachedJob(awaitingId)) awaiting->Running = 0;
    QTest::qWait(10);
    EXPECT_EQ(view->model()->rowCount(), rowsBefore - 1);
    EXPECT_EQ(Window().JobListModel().RowOfJob(Db().GetJobIdByName(deleted)), -1);
    EXPECT_EQ(Core().SelectedJobId, core::kNoSelection);
    EXPECT_TRUE(view->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(topRow(), top);
  }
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
