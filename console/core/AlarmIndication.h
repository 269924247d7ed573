#pragma once
// How the main window announces the alarms: the status text, the captions of the alarms page and
// its ribbon tab, the tray balloon and window flash when the count passes the highest count
// announced so far, and the application icon numbered by the count.

#include <cstdint>
#include <functional>
#include <string>

#include "console/model/HLAlarmList.h"

namespace harlune::core {

struct TAlarmIndication {
  std::string StatusText;     // status panel 3
  std::string PageCaption;    // the alarms page's tab
  std::string RibbonCaption;  // the ribbon's ALARMS tab
  bool ShowBalloon = false;
  std::string BalloonTitle;
  std::string BalloonText;    // the job names of the alarms, each followed by a carriage return
  bool Flash = false;
  int32_t IconNumber = 0;     // 1 to 10; 0 leaves the application icon as it is
};

// 0 for no alarm, the count for 1 to 9, 10 for ten or more.
int32_t AlarmIconNumber(int32_t alarmCount);
// The icon file of an icon number, relative to the current folder.
std::string AlarmIconFileName(int32_t iconNumber);

class TAlarmIndicator {
 public:
  using TJobNameOf = std::function<std::string(int32_t jobId)>;

  // The indication for the alarm cache as it is now; raises LastAlarmCount when the balloon shows.
  TAlarmIndication Update(const model::THLAlarmList& alarms, const TJobNameOf& jobName);

  // The highest count announced since the start; never lowered.
  int32_t LastAlarmCount() const { return HighestAnnounced; }

 private:
  int32_t HighestAnnounced = 0;
};

}  // namespace harlune::core
