/*
 * Tests TAlarmIndicator, which turns an alarm list and a job-id-to-name function into the status
 * text, captions, icon number and balloon fields. The indicator keeps the highest alarm count it
 * has announced. A balloon and flash appear only when the count rises above that highest count.
 * The icon number follows the count up to a cap of 10.
 */
#include <gtest/gtest.h>

#include "console/core/AlarmIndication.h"
#include "ViewFixtures.h"

namespace harlune::core {
namespace {

model::THLAlarmList AlarmsOf(int32_t count) {
  model::THLAlarmList alarms;
  // Alarm i gets job id i + 1 as its second number. The balloon test confirms this, since one
  // alarm gives "Job1".
  for (int32_t i = 0; i < count; ++i) testing::AddAlarm(alarms, 100 + i, i + 1);
  return alarms;
}

std::string JobName(int32_t jobId) { return "Job" + std::to_string(jobId); }

struct SequenceStep {
  int32_t Count;
  bool Balloon;
  bool Flash;
  int32_t Icon;
  const char* Caption;
  int32_t LastAlarmCount;
};

// LastAlarmCount keeps the highest announced count. A drop to 0 leaves it at 3, so the following
// count of 1 shows no balloon, and 4 announces again and raises it to 4.
TEST(AlarmIndication, SequenceOfCountsAnnouncesOnlyNewHighs) {
  const SequenceStep steps[] = {
      {0, false, false, 0, "Alarms", 0},       {1, true, true, 1, "ALARMS (1)", 1},
      {3, true, true, 3, "ALARMS (3)", 3},     {0, false, false, 0, "Alarms", 3},
      {1, false, false, 1, "ALARMS (1)", 3},  // cleared, then one: below the highest announced
      {4, true, true, 4, "ALARMS (4)", 4},
  };
  TAlarmIndicator indicator;
  for (const SequenceStep& step : steps) {
    const model::THLAlarmList alarms = AlarmsOf(step.Count);
    const TAlarmIndication shown = indicator.Update(alarms, JobName);
    SCOPED_TRACE(step.Count);
    EXPECT_EQ(shown.StatusText, "Alarm(s) = " + std::to_string(step.Count));
    EXPECT_EQ(shown.ShowBalloon, step.Balloon);
    EXPECT_EQ(shown.Flash, step.Flash);
    EXPECT_EQ(shown.IconNumber, step.Icon);
    EXPECT_EQ(shown.PageCaption, step.Caption);
    // With no alarms, the ribbon shows "ALARMS" while the page shows "Alarms".
    EXPECT_EQ(shown.RibbonCaption, step.Count == 0 ? "ALARMS" : step.Caption);
    EXPECT_EQ(indicator.LastAlarmCount(), step.LastAlarmCount);
  }
}

TEST(AlarmIndication, BalloonNamesEveryAlarmsJob) {
  TAlarmIndicator indicator;
  const TAlarmIndication first = indicator.Update(AlarmsOf(1), JobName);
  EXPECT_EQ(first.BalloonTitle, "Harlune - 1 Alarm(s)");
  EXPECT_EQ(first.BalloonText, "Job1\r");

  const TAlarmIndication twelve = indicator.Update(AlarmsOf(12), JobName);
  EXPECT_EQ(twelve.BalloonTitle, "Harlune - 12 Alarm(s)");
  // Twelve alarms give twelve names, each ending in "\r", while the icon stays capped at 10.
  EXPECT_EQ(std::count(twelve.BalloonText.begin(), twelve.BalloonText.end(), '\r'), 12);
  EXPECT_EQ(twelve.BalloonText.substr(0, 10), "Job1\rJob2\r");
  EXPECT_EQ(twelve.IconNumber, 10);
  EXPECT_EQ(AlarmIconFileName(twelve.IconNumber), "images/10.ico");

  // A job that is no longer cached names itself with the empty text.
  TAlarmIndicator other;
  const auto none = [](int32_t) { return std::string(); };
  EXPECT_EQ(other.Update(AlarmsOf(2), none).BalloonText, "\r\r");
}

TEST(AlarmIndication, IconNumbers) {
  // Negative counts map to icon 0, and any count above 10 maps to icon 10.
  const std::pair<int32_t, int32_t> cases[] = {{-1, 0}, {0, 0}, {1, 1}, {9, 9}, {10, 10}, {11, 10}, {500, 10}};
  for (const auto& [count, icon] : cases) EXPECT_EQ(AlarmIconNumber(count), icon) << count;
  EXPECT_EQ(AlarmIconFileName(1), "images/1.ico");
}

}  // namespace
}  // namespace harlune::core
