/*
 * Builds the main window's alarm indication from the alarm count. The balloon and the flash come
 * only when the count goes above the highest count announced so far.
 */
#include "console/core/AlarmIndication.h"

namespace harlune::core {

int32_t AlarmIconNumber(int32_t alarmCount) {
  if (alarmCount < 1) return 0;
  // For example, 3 alarms give icon 3 and 25 give icon 10.
  return alarmCount < 10 ? alarmCount : 10;
}

std::string AlarmIconFileName(int32_t iconNumber) { return "images/" + std::to_string(iconNumber) + ".ico"; }

TAlarmIndication TAlarmIndicator::Update(const model::THLAlarmList& alarms, const TJobNameOf& jobName) {
  const int32_t count = alarms.Count();
  TAlarmIndication indication;
  indication.StatusText = "Alarm(s) = " + std::to_string(count);
  if (count == 0) {
    indication.PageCaption = "Alarms";
    indication.RibbonCaption = "ALARMS";
    return indication;
  }
  // HighestAnnounced never drops. If 5 alarms fall to 2 and then rise to 4, no balloon shows; a
  // sixth alarm brings it back.
  if (count > HighestAnnounced) {
    indication.ShowBalloon = true;
    indication.BalloonTitle = "Harlune - " + std::to_string(count) + " Alarm(s)";
    for (int32_t i = 0; i < count; ++i) indication.BalloonText += jobName(alarms.GetItem(i).JobId) + "\r";
    indication.Flash = true;
    HighestAnnounced = count;
  }
  indication.IconNumber = AlarmIconNumber(count);
  indication.PageCaption = "ALARMS (" + std::to_string(count) + ")";
  indication.RibbonCaption = indication.PageCaption;
  return indication;
}

}  // namespace harlune::core
