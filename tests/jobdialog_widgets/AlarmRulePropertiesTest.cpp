// The alarm rule dialog offscreen: the sheet of the job's type, the limit clamped to its range,
// the copy-back on OK and nothing on Cancel.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/ui/AlarmRuleProperties.h"
#include "console/ui/HelpKeyword.h"
#include "console/ui/MessageBoxes.h"
#include "tests/fixtures/SpinTyping.h"

namespace harlune::ui {
namespace {

// Id 31 is expected back in the rule's JobId, and 4 attempts are expected in the ping sheet's
// text.
model::THLJob JobOfType(int32_t type) {
  model::THLJob job;
  job.Id = 31;
  job.Name = "Rule job";
  job.JobType = type;
  job.PingAttempts = 4;
  return job;
}

// A zero-delay single-shot timer runs the script once Execute has entered the modal loop. A dialog
// the script leaves open is rejected, so Execute always returns. The scripted boxes record every
// message box, and none is expected.
int RunDialog(const model::THLJob& job, model::THLAlarmRule& rule, const std::function<void(TfrmAlarmRule&)>& script) {
  TScriptedMessageBoxes boxes;
  TfrmAlarmRule dialog(boxes);
  QTimer::singleShot(0, &dialog, [&] {
    script(dialog);
    if (dialog.isVisible()) dialog.reject();
  });
  const int result = dialog.Execute(1, job, rule);
  EXPECT_TRUE(boxes.Shown().empty());  // the dialog has no tests and shows no boxes
  return result;
}

// Looks a control up by object name and reports a missing one as a test failure.
template <typename T>
T* Find(TfrmAlarmRule& dialog, const char* name) {
  auto* control = dialog.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(control, nullptr) << name;
  return control;
}

// Returns the object name of the page pcMain currently shows.
std::string ActiveSheet(TfrmAlarmRule& dialog) {
  return Find<QTabWidget>(dialog, "pcMain")->currentWidget()->objectName().toStdString();
}

// A stored limit of 250 is shown and stored as 100, only the processor page is visible, and OK
// writes the job id, a description built from the limit, and 1 consecutive result.
TEST(AlarmRuleDialogWidget, AProcessorRuleShowsItsClampedLimitAndStoresIt) {
  model::THLAlarmRule rule;
  rule.MaxCPUUseage = 250;
  const int result = RunDialog(JobOfType(8), rule, [](TfrmAlarmRule& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Alarm Rules");
    EXPECT_EQ(Find<QLabel>(dialog, "lblTitleDesc")->text(), "Please enter the details for this Alarm Rule");
    EXPECT_EQ(Find<QComboBox>(dialog, "cboJob")->currentText(), "Rule job");
    EXPECT_EQ(ActiveSheet(dialog), "tsCPUUseage");
    auto* pages = Find<QTabWidget>(dialog, "pcMain");
    int visible = 0;
    for (int i = 0; i < pages->count(); ++i) visible += pages->isTabVisible(i) ? 1 : 0;
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(Find<QSpinBox>(dialog, "seCPUUseage")->value(), 100);
    Find<QPushButton>(dialog, "btnOK")->click();
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(rule.JobId, 31);
  EXPECT_EQ(rule.MaxCPUUseage, 100);
  EXPECT_EQ(rule.Desc, "Raise an Alarm if the CPU useage is > 100%");
  EXPECT_EQ(rule.ConsecutiveResults, 1);
}

// The ping page offers a single entry naming the job's 4 attempts, and OK stores PingResult 1.
TEST(AlarmRuleDialogWidget, APingRuleNamesTheJobsTries) {
  model::THLAlarmRule rule;
  RunDialog(JobOfType(1), rule, [](TfrmAlarmRule& dialog) {
    EXPECT_EQ(ActiveSheet(dialog), "tsPing");
    auto* tries = Find<QComboBox>(dialog, "cboPingFrequency");
    EXPECT_EQ(tries->count(), 1);
    EXPECT_EQ(tries->currentText(), "Create an Alarm when 4 ping attempts fail");
    Find<QPushButton>(dialog, "btnOK")->click();
  });
  EXPECT_EQ(rule.PingResult, 1);
  EXPECT_EQ(rule.JobId, 31);
}

// A typed limit is stored as it is, and the description names it in Mb.
TEST(AlarmRuleDialogWidget, AFolderLimitTypedIsStoredWithItsDescription) {
  model::THLAlarmRule rule;
  rule.MaxFolderSize = 100;
  RunDialog(JobOfType(4), rule, [](TfrmAlarmRule& dialog) {
    EXPECT_EQ(ActiveSheet(dialog), "tsMaxFolderSize");
    Find<QSpinBox>(dialog, "seMaxFolderSize")->setValue(2048);
    Find<QPushButton>(dialog, "btnOK")->click();
  });
  EXPECT_EQ(rule.MaxFolderSize, 2048);
  EXPECT_EQ(rule.Desc, "Raise an Alarm if the folder size is > 2048Mb");
}

// For the heartbeat type (13) the pages are hidden, and OK writes only JobId, leaving Desc and
// ConsecutiveResults as they were.
TEST(AlarmRuleDialogWidget, AHeartbeatRuleHasNoSheetAndGetsOnlyItsJob) {
  model::THLAlarmRule rule;
  rule.Desc = "kept";
  RunDialog(JobOfType(13), rule, [](TfrmAlarmRule& dialog) {
    EXPECT_FALSE(Find<QTabWidget>(dialog, "pcMain")->isVisible());
    Find<QPushButton>(dialog, "btnOK")->click();
  });
  EXPECT_EQ(rule.JobId, 31);
  EXPECT_EQ(rule.Desc, "kept");
  EXPECT_EQ(rule.ConsecutiveResults, 0);
}

// Cancel after editing the limit leaves every field as it was, including JobId -1.
TEST(AlarmRuleDialogWidget, CancelChangesNothingNotEvenTheJobId) {
  model::THLAlarmRule rule;
  rule.JobId = -1;
  rule.MaxUptime = 90;
  rule.Desc = "before";
  const int result = RunDialog(JobOfType(10), rule, [](TfrmAlarmRule& dialog) {
    Find<QSpinBox>(dialog, "seUptime")->setValue(5);
    Find<QPushButton>(dialog, "btnCancel")->click();
  });
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(rule.JobId, -1);
  EXPECT_EQ(rule.MaxUptime, 90);
  EXPECT_EQ(rule.Desc, "before");
}

// A capturing URL opener replaces the real one for this test and is restored afterwards. A rule
// for type 6 opens hs330.
TEST(AlarmRuleDialogWidget, HelpOpensItsKeyword) {
  std::string opened;
  const TUrlOpener previous = SetUrlOpener([&](const QUrl& url) {
    opened = url.toString().toStdString();
    return true;
  });
  model::THLAlarmRule rule;
  RunDialog(JobOfType(6), rule, [](TfrmAlarmRule& dialog) { Find<QPushButton>(dialog, "btnHelp")->click(); });
  SetUrlOpener(previous);
  EXPECT_TRUE(opened.ends_with("/html/hs330.htm")) << opened;
}

// The limits take digits only in every locale: "1,5" typed into a folder size rule shows 15 and
// stores 15, with OK by Enter.
TEST(AlarmRuleDialogWidget, LimitsTakeDigitsOnlyInEveryLocale) {
  // Each locale in kTypingLocales holds only for its own iteration. The dialog is expected to have
  // 7 spin edits, and each of them drops every separator of its locale. Return acts as OK.
  for (const char* name : testing::kTypingLocales) {
    const testing::ScopedLocale locale(name);
    model::THLAlarmRule rule;
    const int result = RunDialog(JobOfType(4), rule, [&](TfrmAlarmRule& dialog) {
      EXPECT_EQ(testing::ExpectSpinEditsTakeDigitsOnly(dialog), 7) << name;
      auto* limit = Find<QSpinBox>(dialog, "seMaxFolderSize");
      for (const QString& separator : testing::SeparatorsOf(limit->locale())) {
        limit->selectAll();
        testing::TypeKeys(*limit, QStringLiteral("1") + separator + QStringLiteral("5"));
        EXPECT_EQ(limit->cleanText(), "15") << name << " " << separator.toStdString();
      }
      QTest::keyClick(limit, Qt::Key_Return);
    });
    EXPECT_EQ(result, QDialog::Accepted) << name;
    EXPECT_EQ(rule.MaxFolderSize, 15) << name;
    EXPECT_EQ(rule.Desc, "Raise an Alarm if the folder size is > 15Mb") << name;
  }
}

}  // namespace
}  // namespace harlune::ui
