#pragma once
// The job properties dialog without its widgets: its lists and sheets, what it shows for a job,
// the OK tests in their order with message and focus control, and the copy-back into the job.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/core/DialogCheck.h"
#include "console/core/JobTypeKinds.h"
#include "console/core/SpinBounds.h"
#include "console/model/HLAgentList.h"
#include "console/model/HLAlarmRule.h"
#include "console/model/HLJob.h"

namespace harlune::core {

// Interval units as RunEveryDurationType holds them; hours are kept in minutes.
inline constexpr int32_t kRunEveryMinutes = 0;
inline constexpr int32_t kRunEveryHours = 1;
inline constexpr int32_t kRunEverySeconds = 2;
inline constexpr int32_t kMinutesPerHour = 60;

inline constexpr TSpinBounds kRunEveryBounds{1, 99, 1};
inline constexpr TSpinBounds kRetrySecondsBounds{5, 999, 5};
inline constexpr TSpinBounds kRenotifyMinutesBounds{1, 999, 5};
inline constexpr TSpinBounds kPingAttemptsBounds{1, 5, 4};

// No drive selected in the drive list.
inline constexpr char kNoDriveLetter = '\0';

// One item of a drop-down list: its text and the value it carries.
struct TListItem {
  std::string_view Text;
  int32_t Value;
};

// "Agent heartbeat" 13 ... "Website" 12: the fifteen job types offered (none for type 5).
std::span<const TListItem> JobTypeItems();
// "Seconds" 2, "Minutes" 0, "Hours" 1.
std::span<const TListItem> RunEveryUnitItems();

struct TJobSheetInfo {
  TJobSheet Sheet;
  std::string_view Name;     // the sheet's control name, e.g. "tsPingProperties"
  std::string_view Caption;
  int32_t JobType;           // 0 for the start sheet
  int32_t HelpNumber;        // the help keyword "html/hs" + number + ".htm"
};

std::span<const TJobSheetInfo> JobSheets();
// The sheet of a job type; the start sheet for 0 and for every type without a sheet.
const TJobSheetInfo& SheetForJobType(int32_t jobType);
const TJobSheetInfo& SheetInfo(TJobSheet sheet);

// What the dialog's controls hold, as plain values.
struct TJobDialogValues {
  std::string Name;
  int32_t JobType = 0;            // of the selected type item; 0 when none is selected
  std::string AssignedTo;         // the text of the agent list: the selected item or empty
  int32_t RunEvery = kRunEveryBounds.Design;
  int32_t RunEveryUnit = kRunEveryHours;
  bool AccelerateOnFailure = false;
  int32_t RetrySeconds = kRetrySecondsBounds.Design;
  bool NotifyOnFailure = false;
  bool RenotifyOnFailure = false;
  int32_t RenotifyEveryMinutes = kRenotifyMinutesBounds.Design;
  bool HighAlert = false;
  std::string Host;
  int32_t PingAttempts = kPingAttemptsBounds.Design;
  std::string Folder;
  char DriveLetter = kNoDriveLetter;  // 'A'..'Z' or none
  std::string FileSize;
  std::string FileMustExist;
  std::string FileMustNotExist;
  std::string FileAge;
  std::string Website;
  std::string HeartbeatAgent;
  std::string Service;
  std::string Hotfix;
  std::string Application;
  std::string AlarmRuleText;      // the one item of the alarm rule list
  int32_t AlarmRuleId = -1;
};

std::string JobDialogCaption(int mode);

// The agent list's items: every cached agent's name in upper case, in list order.
std::vector<std::string> AgentItems(const model::THLAgentList& agents);
// The index of the item equal to the job's agent in upper case; when none is, the only item of
// a one-item list; else -1.
int32_t PreselectAgent(const std::vector<std::string>& items, std::string_view jobAgent);

// "Generated automatically" in copy mode and for a rule without description, else its Desc.
std::string AlarmRuleDisplayText(const model::THLAlarmRule& rule, int mode);

// The controls' values when the dialog opens on the job (before its controls are updated).
TJobDialogValues JobDialogValuesFrom(const model::THLJob& job, int mode, const std::vector<std::string>& agentItems,
                                     const model::THLAlarmRule& rule);

// How the controls stand after an update: the one visible sheet and what is enabled.
struct TJobControlState {
  TJobSheet Sheet;
  bool RetryEnabled;     // the retry interval and its "seconds" label
  bool RenotifyEnabled;  // the re-notify box, its interval and its "minutes" label
};
// The dialog's update after opening, after the type list closes and after the notify box changes;
// a heartbeat job also takes the agent list's text into its heartbeat agent each time.
TJobControlState UpdateJobControls(TJobDialogValues& values);

// The OK tests in their order; the first failure's message and the control for the focus.
TCheckResult CheckJobDialogValues(const TJobDialogValues& values);
// The notice shown, after every test passed, when users are to be notified and no SMTP server is
// set; empty when none is due. The dialog still closes with OK.
std::string SmtpNotice(const TJobDialogValues& values, std::string_view smtpServer);

// Writes the values into the job (called only for OK): trimmed texts, the interval in its unit
// (hours as minutes), the field of the job's type, and in copy mode a last run of never. Raises
// "Unable to determine RunEveryFrequencyType" for a unit that is none of the three.
void CopyBackJobDialogValues(const TJobDialogValues& values, int mode, model::THLJob& job);

}  // namespace harlune::core
