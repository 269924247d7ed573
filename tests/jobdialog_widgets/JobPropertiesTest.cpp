// The job properties dialog offscreen on a real embedded database: each mode, the OK tests with
// their boxes and focus, the copy-back on OK and nothing on Cancel.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/core/FieldColumns.h"
#include "console/model/DBInterface.h"
#include "console/ui/HelpKeyword.h"
#include "console/ui/JobProperties.h"
#include "console/ui/MessageBoxes.h"
#include "tests/fixtures/ConsoleDatabase.h"
#include "tests/fixtures/SpinTyping.h"

namespace harlune::ui {
namespace {

using Boxes = TScriptedMessageBoxes;

// All tests share one embedded database, which is created and upgraded once for the suite and
// emptied before each test.
class JobPropertiesDialog : public ::testing::Test {
 protected:
  // The static database outlives every test, so creation and CreateOrUpgradeDatabase(true) run
  // only on the first call.
  static void SetUpTestSuite() {
    if (!console_) {
      console_ = std::make_unique<testing::ConsoleDatabase>();
      console_->NewInterface()->CreateOrUpgradeDatabase(true);
    }
  }

  // The rows are deleted through a raw connection, which is closed before a new interface
  // connects, so each test starts without jobs, agents or alarm rules.
  void SetUp() override {
    testing::RawDatabase raw(console_->Params());
    for (const char* table : {"HLJobs", "HLAgents", "HLAlarmRules"}) raw.Exec(std::string("DELETE FROM ") + table);
    raw.Close();
    db_ = console_->NewInterface();
    db_->Connect();
  }

  // AgentName and KnownAs get the same name, stored as given in lower case. The dialog lists them
  // upper-cased.
  void AddAgents(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      model::THLAgent agent;
      agent.AgentName = name;
      agent.KnownAs = name;
      db_->AddAgent(agent);
    }
  }

  // Opens the dialog on the job and runs the script inside its modal loop; a dialog the script
  // leaves open is cancelled.
  int RunDialog(int mode, model::THLJob& job, const std::function<void(TfrmJobProperties&)>& script,
          TfrmJobProperties::TAddAgentHandler addAgent = {}) {
    // Execute gets the settings, the mode, the database and "THISPC" as the computer name, which
    // the add-agent test expects to reach its handler.
    TfrmJobProperties dialog(boxes_);
    if (addAgent) dialog.SetAddAgentHandler(std::move(addAgent));
    QTimer::singleShot(0, &dialog, [&] {
      script(dialog);
      if (dialog.isVisible()) dialog.reject();
    });
    // The same timer pattern as in the alarm rule tests: the script runs inside the modal loop,
    // and a dialog it leaves open is rejected.
    return dialog.Execute(settings_, mode, *db_, "THISPC", job);
  }

  // Finds a control through dialog.Control and qobject_cast, so a control of the wrong class
  // counts as missing too.
  template <typename T>
  static T* Find(TfrmJobProperties& dialog, const char* name) {
    auto* control = qobject_cast<T*>(dialog.Control(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  // setCurrentIndex does not emit activated, so the signal is emitted by hand to run the dialog's
  // type handler. The ASSERT only returns from this helper.
  static void ChooseType(TfrmJobProperties& dialog, const QString& caption) {
    auto* types = Find<QComboBox>(dialog, "cboJobType");
    const int index = types->findText(caption);
    ASSERT_GE(index, 0) << caption.toStdString();
    types->setCurrentIndex(index);
    emit types->activated(index);
  }
  static void ClickOk(TfrmJobProperties& dialog) { Find<QPushButton>(dialog, "btnOK")->click(); }
  static std::string ActiveSheet(TfrmJobProperties& dialog) {
    return Find<QTabWidget>(dialog, "pcMain")->currentWidget()->objectName().toStdString();
  }
  static int VisibleSheets(TfrmJobProperties& dialog) {
    auto* pages = Find<QTabWidget>(dialog, "pcMain");
    int visible = 0;
    for (int i = 0; i < pages->count(); ++i) visible += pages->isTabVisible(i) ? 1 : 0;
    return visible;
  }
  // Returns the object name of the focused widget, or an empty string when nothing has focus.
  static std::string Focused(TfrmJobProperties& dialog) {
    return dialog.focusWidget() == nullptr ? std::string() : dialog.focusWidget()->objectName().toStdString();
  }

  static std::unique_ptr<testing::ConsoleDatabase> console_;
  std::unique_ptr<model::TDBInterface> db_;
  model::THLAdminCB settings_;
  Boxes boxes_;
};

std::unique_ptr<testing::ConsoleDatabase> JobPropertiesDialog::console_;

// Id 500 matches the JobId of the stored rule in the rule test. The set LastRunTime lets edit mode
// show that it is kept.
model::THLJob StoredJob(int32_t type, const std::string& agent) {
  model::THLJob job;
  job.Id = 500;
  job.Name = "Existing";
  job.JobType = type;
  job.Agent = agent;
  job.RunEveryDurationType = 0;
  job.RunEveryXMinutes = 10;
  job.LastRunTime = 46000.25;
  return job;
}

// Mode 0 is Add: no type is selected, the only agent is preselected and the name edit has focus.
// Both OKs are refused with boxes and the dialog stays open, so the helper rejects it and the job
// is unchanged.
TEST_F(JobPropertiesDialog, ANewJobOpensOnTheStartSheetAndNeedsAType) {
  AddAgents({"pc1"});
  model::THLJob job;
  const model::THLJob before = job;
  const int result = RunDialog(0, job, [&](TfrmJobProperties& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Add Job - Properties");
    EXPECT_TRUE(Find<QComboBox>(dialog, "cboJobType")->isEnabled());
    EXPECT_EQ(Find<QComboBox>(dialog, "cboJobType")->count(), 15);
    EXPECT_EQ(Find<QComboBox>(dialog, "cboJobType")->currentIndex(), -1);
    EXPECT_EQ(Find<QComboBox>(dialog, "cboAssignedTo")->currentText(), "PC1");  // the only agent
    EXPECT_EQ(Find<QComboBox>(dialog, "cboAlarmRule")->currentText(), "Generated automatically");
    EXPECT_EQ(ActiveSheet(dialog), "tsStart");
    EXPECT_EQ(VisibleSheets(dialog), 1);
    EXPECT_EQ(Focused(dialog), "edtName");

    ClickOk(dialog);
    EXPECT_EQ(boxes_.LastText(), "Please enter a Job name");
    Find<QLineEdit>(dialog, "edtName")->setText("New job");
    ClickOk(dialog);
    EXPECT_EQ(boxes_.LastText(), "Please select a Job Type");
    EXPECT_EQ(Focused(dialog), "cboJobType");
    EXPECT_TRUE(dialog.isVisible());
  });
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(job.Name, before.Name);
  EXPECT_EQ(job.JobType, 0);
  ASSERT_EQ(boxes_.Shown().size(), 2u);
  EXPECT_EQ(boxes_.Shown()[0].Kind, Boxes::TKind::Information);
}

// The first OK is refused for the empty file and focus moves to that edit. The second OK stores
// the name and file trimmed, and the agent upper-cased.
TEST_F(JobPropertiesDialog, AFileMustExistJobNeedsItsFileThenIsCopiedBackTrimmed) {
  AddAgents({"pc1"});
  model::THLJob job;
  const int result = RunDialog(0, job, [&](TfrmJobProperties& dialog) {
    Find<QLineEdit>(dialog, "edtName")->setText("  Config present \t");
    ChooseType(dialog, "File must exist");
    EXPECT_EQ(ActiveSheet(dialog), "tsFileMustExist");
    EXPECT_EQ(VisibleSheets(dialog), 1);
    ClickOk(dialog);
    EXPECT_EQ(boxes_.LastText(), "Please enter a File");
    EXPECT_EQ(Focused(dialog), "feFileMustExist");
    Find<QLineEdit>(dialog, "feFileMustExist")->setText(" /etc/hosts ");
    Find<QSpinBox>(dialog, "seRunEvery")->setValue(15);
    auto* units = Find<QComboBox>(dialog, "cboRunEveryFrequency");
    units->setCurrentIndex(units->findText("Minutes"));
    ClickOk(dialog);
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(job.Name, "Config present");
  EXPECT_EQ(job.JobType, 2);
  EXPECT_EQ(job.Agent, "PC1");
  EXPECT_EQ(job.Filename, "/etc/hosts");
  EXPECT_EQ(job.RunEveryDurationType, 0);
  EXPECT_EQ(job.RunEveryXMinutes, 15);
  EXPECT_EQ(boxes_.Shown().size(), 1u);  // the one failed test; no SMTP notice without notification
}

// Mode 1 is Edit, with the type locked. 90 minutes in hours shows 1 and is stored back as 60. The
// agent "gone" among two agents leaves none chosen until index 1 gives PC2. LastRunTime is kept.
TEST_F(JobPropertiesDialog, EditModeKeepsTheTypeAndRoundsHoursToWholeHours) {
  AddAgents({"pc1", "pc2"});
  model::THLJob job = StoredJob(8, "gone");
  job.RunEveryDurationType = 1;
  job.RunEveryXMinutes = 90;
  const int result = RunDialog(1, job, [&](TfrmJobProperties& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Edit Job - Properties");
    EXPECT_FALSE(Find<QComboBox>(dialog, "cboJobType")->isEnabled());
    EXPECT_EQ(Find<QComboBox>(dialog, "cboJobType")->currentText(), "CPU useage");
    EXPECT_EQ(ActiveSheet(dialog), "tsCPUUseage");
    EXPECT_EQ(Find<QSpinBox>(dialog, "seRunEvery")->value(), 1);
    EXPECT_EQ(Find<QComboBox>(dialog, "cboRunEveryFrequency")->currentText(), "Hours");
    // The job's agent is not among two agents: none is chosen, and OK says so.
    EXPECT_EQ(Find<QComboBox>(dialog, "cboAssignedTo")->currentIndex(), -1);
    ClickOk(dialog);
    EXPECT_EQ(boxes_.LastText(), "Please choose which Agent this job will be assigned to");
    EXPECT_EQ(Focused(dialog), "cboAssignedTo");
    Find<QComboBox>(dialog, "cboAssignedTo")->setCurrentIndex(1);
    ClickOk(dialog);
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(job.Agent, "PC2");
  EXPECT_EQ(job.RunEveryDurationType, 1);
  EXPECT_EQ(job.RunEveryXMinutes, 60);
  EXPECT_EQ(job.LastRunTime, 46000.25);
}

// The rule is stored with JobId 500 and loaded, so edit mode shows its Desc, and drive 3 shows C.
// The first run has no OK and is rejected, leaving edited unchanged. In mode 2 (Copy), index 3 is
// D and is stored as 4, and LastRunTime is reset.
TEST_F(JobPropertiesDialog, TheStoredRuleIsShownInEditModeAndACopyCountsAsNeverRun) {
  AddAgents({"pc1"});
  model::THLAlarmRule rule;
  rule.JobId = 500;
  rule.Desc = "Raise an Alarm if Disk Space is less than 10GB";
  db_->AddAlarmRule(rule);
  db_->LoadAlarmRules();
  model::THLJob job = StoredJob(6, "pc1");
  job.DiskDriveI = 3;

  model::THLJob edited = job;
  RunDialog(1, edited, [&](TfrmJobProperties& dialog) {
    EXPECT_EQ(Find<QComboBox>(dialog, "cboAlarmRule")->currentText().toStdString(), rule.Desc);
    EXPECT_EQ(Find<QComboBox>(dialog, "cboDiskDrive")->currentText(), "C");
  });

  const int result = RunDialog(2, job, [&](TfrmJobProperties& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Copy Job - Properties");
    EXPECT_FALSE(Find<QComboBox>(dialog, "cboJobType")->isEnabled());
    EXPECT_EQ(Find<QComboBox>(dialog, "cboAlarmRule")->currentText(), "Generated automatically");
    EXPECT_EQ(ActiveSheet(dialog), "tsDiskFree");
    Find<QLineEdit>(dialog, "edtName")->setText("Copy of disk");
    Find<QComboBox>(dialog, "cboDiskDrive")->setCurrentIndex(3);
    ClickOk(dialog);
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(job.Name, "Copy of disk");
  EXPECT_EQ(job.DiskDriveI, 4);
  EXPECT_EQ(job.LastRunTime, model::kZeroDateTime);
}

// Drive 0 leaves the drive list unselected, OK is refused with focus on that list, and the job
// keeps 0.
TEST_F(JobPropertiesDialog, ADiskJobWithoutDriveIsRefused) {
  AddAgents({"pc1"});
  model::THLJob job = StoredJob(6, "pc1");
  job.DiskDriveI = 0;
  RunDialog(1, job, [&](TfrmJobProperties& dialog) {
    EXPECT_EQ(Find<QComboBox>(dialog, "cboDiskDrive")->currentIndex(), -1);
    ClickOk(dialog);
    EXPECT_EQ(boxes_.LastText(), "Please select a disk to check.");
    EXPECT_EQ(Focused(dialog), "cboDiskDrive");
  });
  EXPECT_EQ(job.DiskDriveI, 0);
}

// Changes to the name, website, agent and a check box are all dropped on Cancel, and no box is
// shown.
TEST_F(JobPropertiesDialog, CancelCopiesNothingBack) {
  AddAgents({"pc1", "pc2"});
  model::THLJob job = StoredJob(12, "pc1");
  job.Website = "http://old.example";
  const int result = RunDialog(1, job, [&](TfrmJobProperties& dialog) {
    Find<QLineEdit>(dialog, "edtName")->setText("Changed");
    Find<QLineEdit>(dialog, "edtWebsite")->setText("http://new.example");
    Find<QComboBox>(dialog, "cboAssignedTo")->setCurrentIndex(1);
    Find<QCheckBox>(dialog, "chkHighAlert")->setChecked(false);
    Find<QPushButton>(dialog, "btnCancel")->click();
  });
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(job.Name, "Existing");
  EXPECT_EQ(job.Website, "http://old.example");
  EXPECT_EQ(job.Agent, "pc1");
  EXPECT_TRUE(job.HighAlert);
  EXPECT_TRUE(boxes_.Shown().empty());
}

// A server of only blanks counts as none. Ticking notify enables the renotify options, and OK
// shows the SMTP notice once but still accepts. With a server set, the same OK shows nothing.
TEST_F(JobPropertiesDialog, NotifyingWithoutSmtpServerShowsTheNoticeAndStillCloses) {
  AddAgents({"pc1"});
  settings_.SetSMTPServer("  ");
  model::THLJob job = StoredJob(9, "pc1");
  const int result = RunDialog(1, job, [&](TfrmJobProperties& dialog) {
    EXPECT_FALSE(Find<QCheckBox>(dialog, "chkRenotifyOnFailure")->isEnabled());
    Find<QCheckBox>(dialog, "chkNotifyUsersOnFailure")->setChecked(true);
    EXPECT_TRUE(Find<QCheckBox>(dialog, "chkRenotifyOnFailure")->isEnabled());
    EXPECT_TRUE(Find<QSpinBox>(dialog, "seRenotifyEveryXMins")->isEnabled());
    Find<QCheckBox>(dialog, "chkRenotifyOnFailure")->setChecked(true);
    Find<QSpinBox>(dialog, "seRenotifyEveryXMins")->setValue(30);
    ClickOk(dialog);
  });
  EXPECT_EQ(result, QDialog::Accepted);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.LastText(),
            "As you have selected to be notified on failure, please make sure enter the smtp settings.");
  EXPECT_TRUE(job.NotifyOnFailure);
  EXPECT_TRUE(job.RenotifyOnFailure);
  EXPECT_EQ(job.RenotifyOnFailureEvery, 30);

  settings_.SetSMTPServer("mail.example.org");
  boxes_.Clear();
  RunDialog(1, job, [&](TfrmJobProperties& dialog) { ClickOk(dialog); });
  EXPECT_TRUE(boxes_.Shown().empty());
}

// The accelerate tick, and the spin edit it enables, survive a round through another type. The
// heartbeat edit opens with the preselected PC2. The edited " pc1 " is stored trimmed but not
// upper-cased, and the seconds spin edit is stored in RunEveryXMinutesA.
TEST_F(JobPropertiesDialog, HeartbeatTakesTheChosenAgentAndRetryStaysOnAcrossTypes) {
  AddAgents({"pc1", "pc2"});
  model::THLJob job;
  job.Agent = "pc2";
  const int result = RunDialog(0, job, [&](TfrmJobProperties& dialog) {
    Find<QLineEdit>(dialog, "edtName")->setText("Beat");
    Find<QCheckBox>(dialog, "chkAccelerateOnFailure")->setChecked(true);
    EXPECT_TRUE(Find<QSpinBox>(dialog, "seRunEveryXSecondsA")->isEnabled());
    ChooseType(dialog, "Website");
    ChooseType(dialog, "Agent heartbeat");
    EXPECT_TRUE(Find<QCheckBox>(dialog, "chkAccelerateOnFailure")->isChecked());
    EXPECT_TRUE(Find<QSpinBox>(dialog, "seRunEveryXSecondsA")->isEnabled());
    EXPECT_EQ(ActiveSheet(dialog), "tsAgentHeartbeat");
    EXPECT_EQ(Find<QLineEdit>(dialog, "edtAgent")->text(), "PC2");
    Find<QLineEdit>(dialog, "edtAgent")->setText(" pc1 ");
    Find<QSpinBox>(dialog, "seRunEveryXSecondsA")->setValue(45);
    ClickOk(dialog);
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(job.JobType, 13);
  EXPECT_EQ(job.Agent, "pc1");
  EXPECT_TRUE(job.Accelerated);
  EXPECT_EQ(job.RunEveryXMinutesA, 45);
}

// Help follows the active sheet: Start gives 80, Disk free 110 and Application 240, the same
// numbers SheetForJobType reports.
TEST_F(JobPropertiesDialog, HelpOpensTheKeywordOfTheActiveSheet) {
  AddAgents({"pc1"});
  std::vector<std::string> opened;
  const TUrlOpener previous = SetUrlOpener([&](const QUrl& url) {
    opened.push_back(url.toString().toStdString());
    return true;
  });
  model::THLJob job;
  RunDialog(0, job, [&](TfrmJobProperties& dialog) {
    auto* help = Find<QPushButton>(dialog, "btnHelp");
    help->click();
    ChooseType(dialog, "Disk free");
    help->click();
    ChooseType(dialog, "Application is running");
    help->click();
  });
  SetUrlOpener(previous);
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_TRUE(opened[0].ends_with("/html/hs80.htm")) << opened[0];
  EXPECT_TRUE(opened[1].ends_with("/html/hs110.htm")) << opened[1];
  EXPECT_TRUE(opened[2].ends_with("/html/hs240.htm")) << opened[2];
}

// The handler gets the computer name passed to Execute. After it adds an agent the list holds 3
// entries, upper-cased, and the choice is cleared. Without a handler the button is disabled, as
// the second run shows.
TEST_F(JobPropertiesDialog, AddingAnAgentReloadsTheAgentList) {
  AddAgents({"pc1", "pc2"});
  model::THLJob job;
  int calls = 0;
  const auto addAgent = [&](model::THLAdminCB&, model::TDBInterface& db, const std::string& computer) {
    ++calls;
    EXPECT_EQ(computer, "THISPC");
    model::THLAgent agent;
    agent.AgentName = "newpc";
    agent.KnownAs = "newpc";
    db.AddAgent(agent);
    return true;
  };
  RunDialog(0, job, [&](TfrmJobProperties& dialog) {
    auto* agents = Find<QComboBox>(dialog, "cboAssignedTo");
    EXPECT_EQ(agents->count(), 2);
    agents->setCurrentIndex(0);
    auto* button = Find<QToolButton>(dialog, "btnAddAgent");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), "Add Agent");
    button->click();
    EXPECT_EQ(agents->count(), 3);
    EXPECT_GE(agents->findText("NEWPC"), 0);
    EXPECT_EQ(agents->currentIndex(), -1);  // the previous choice is not restored
  }, addAgent);
  EXPECT_EQ(calls, 1);

  RunDialog(0, job, [&](TfrmJobProperties& dialog) { EXPECT_FALSE(Find<QToolButton>(dialog, "btnAddAgent")->isEnabled()); });
}

// Whole-number fields take digits only in every locale, and OK by Enter stores what they show.
TEST_F(JobPropertiesDialog, SpinEditsTakeDigitsOnlyInEveryLocale) {
  // The Add dialog is expected to have 4 spin edits. The locale's decimal point is dropped, so
  // "1", the point and "5" show 15. The stored value is read back by unit: seconds, minutes
  // divided by 60 for hours, or minutes.
  AddAgents({"pc1"});
  for (const char* name : testing::kTypingLocales) {
    const testing::ScopedLocale locale(name);
    model::THLJob job;
    const int result = RunDialog(0, job, [&](TfrmJobProperties& dialog) {
      EXPECT_EQ(testing::ExpectSpinEditsTakeDigitsOnly(dialog), 4) << name;
      Find<QLineEdit>(dialog, "edtName")->setText("Ping");
      ChooseType(dialog, "Ping");
      auto* runEvery = Find<QSpinBox>(dialog, "seRunEvery");
      runEvery->selectAll();
      testing::TypeKeys(*runEvery, QStringLiteral("1") + runEvery->locale().decimalPoint() + QStringLiteral("5"));
      EXPECT_EQ(runEvery->cleanText(), "15") << name;
      QTest::keyClick(runEvery, Qt::Key_Return);
    });
    EXPECT_EQ(result, QDialog::Accepted) << name;
    const int32_t stored = job.RunEveryDurationType == 2   ? job.RunEveryXSeconds
                           : job.RunEveryDurationType == 1 ? job.RunEveryXMinutes / 60
                                                           : job.RunEveryXMinutes;
    EXPECT_EQ(stored, 15) << name << ": as shown";
  }
}

// Each text the job stores must fit its column: a longer one is refused naming the field and its
// limit, the dialog stays open with the text, and once it fits OK stores it.
TEST_F(JobPropertiesDialog, ATextLongerThanItsColumnKeepsTheDialogOpenWithTheText) {
  // A 21-character agent name serves as the too-long choice for cboAssignedTo. The expected
  // message names it as one past the column's limit.
  const std::string longAgent(21, 'A');
  AddAgents({"pc1", longAgent});
  const struct {
    const char* control;
    const char* type;
  } cases[] = {
      {"edtName", "Ping"},           {"edtHost", "Ping"},
      {"deFolderSize", "Folder size"}, {"feFileSize", "File size"},
      {"feFileMustExist", "File must exist"}, {"feFileMustNotExist", "File must not exist"},
      {"feFileAge", "File age"},     {"edtWebsite", "Website"},
      {"edtAgent", "Agent heartbeat"}, {"edtService", "Service is running"},
      {"edtHotfix", "Hotfix is installed"}, {"edtApplication", "Application is running"},
      {"cboAssignedTo", "CPU useage"},
  };
  for (const auto& c : cases) {
    // FieldColumnOf maps the control name to its column, and FieldLimit gives that column's length
    // limit.
    const core::TFieldColumn& field = core::FieldColumnOf(core::kJobDialogForm, c.control);
    const std::size_t limit = core::FieldLimit(field);
    boxes_.Clear();
    model::THLJob job;
    const int result = RunDialog(0, job, [&](TfrmJobProperties& dialog) {
      ChooseType(dialog, c.type);
      auto* agents = Find<QComboBox>(dialog, "cboAssignedTo");
      agents->setCurrentIndex(agents->findText("PC1"));
      // Every edit gets "ok", so the case's control is the only one that can fail a test on OK.
      for (const char* edit : {"edtName", "edtHost", "deFolderSize", "feFileSize", "feFileMustExist", "feFileMustNotExist",
                               "feFileAge", "edtWebsite", "edtAgent", "edtService", "edtHotfix", "edtApplication"}) {
        Find<QLineEdit>(dialog, edit)->setText("ok");
      }
      // This is limit - 1 x's followed by é. In UTF-8 é takes two bytes, so the text is limit
      // characters but limit + 1 bytes, the length the expected message names.
      QString tooLong = QString(static_cast<qsizetype>(limit - 1), QLatin1Char('x')) + QChar(0x00E9);
      if (field.Control == "cboAssignedTo") {
        agents->setCurrentIndex(agents->findText(QString::fromStdString(longAgent)));
        tooLong = agents->currentText();
      } else {
        Find<QLineEdit>(dialog, c.control)->setText(tooLong);
      }
      ClickOk(dialog);
      EXPECT_EQ(boxes_.LastText(), core::FieldTooLongText(field.Caption, limit, limit + 1)) << c.control;
      EXPECT_EQ(Focused(dialog), c.control);
      EXPECT_TRUE(dialog.isVisible()) << c.control;
      if (field.Control == "cboAssignedTo") {
        EXPECT_EQ(agents->currentText(), tooLong);
        agents->setCurrentIndex(agents->findText("PC1"));
      } else {
        EXPECT_EQ(Find<QLineEdit>(dialog, c.control)->text(), tooLong) << "what was typed stays";
        // Exactly limit single-byte characters fit, so the second OK is accepted.
        Find<QLineEdit>(dialog, c.control)->setText(QString(static_cast<qsizetype>(limit), QLatin1Char('y')));
      }
      ClickOk(dialog);
    });
    EXPECT_EQ(result, QDialog::Accepted) << c.control;
    // The only box shown is the one refusal.
    EXPECT_EQ(boxes_.Shown().size(), 1u) << c.control;
  }
}

// Every text field of the dialog is stored in a column of the one table.
TEST_F(JobPropertiesDialog, EveryTextFieldHasItsColumn) {
  // The dialog is built without Execute. Every line edit that does not belong to a spin edit or a
  // combo box must map to a column, and FieldColumnOf throws for a name it does not know.
  TfrmJobProperties dialog(boxes_);
  for (const QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
    // The edits inside the spin edits and drop-down lists are theirs.
    if (qobject_cast<QAbstractSpinBox*>(edit->parent()) != nullptr) continue;
    if (qobject_cast<QComboBox*>(edit->parent()) != nullptr) continue;
    EXPECT_NO_THROW(core::FieldColumnOf(core::kJobDialogForm, edit->objectName().toStdString()))
        << edit->objectName().toStdString();
  }
}

}  // namespace
}  // namespace harlune::ui
