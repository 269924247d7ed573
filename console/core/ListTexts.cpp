/*
 * Supplies the fixed layouts and the per-row texts of the main window's lists: column captions and
 * widths, status panels, page and ribbon captions, and the texts and images of agent, alarm and
 * user rows. The tables are static arrays handed out as spans, so callers read them without
 * copying. Alarm rows take their job image from the job-type descriptor table. The ribbon maps tie
 * a tab click to a page and a page back to a tab.
 */
#include "console/core/ListTexts.h"

#include <array>

#include "console/core/JobTypeDescriptors.h"
#include "console/core/ViewImages.h"

namespace harlune::core {

namespace {

constexpr std::array<TListColumn, 6> kJobColumns{{
    {"Run - Name", 210}, {"Type", 200}, {"Frequency", 75}, {"Last run", 75}, {"Next run", 75}, {"Agent", 100}}};
constexpr std::array<TListColumn, 4> kAgentColumns{
    {{"Agent name", 100}, {"Known as", 100}, {"Version", 75}, {"Logging", 60}}};
// Where a list has an auto-sized column, it is the last one, so it takes the width left over by
// the fixed columns before it.
constexpr std::array<TListColumn, 3> kAlarmColumns{{{"Generated", 100}, {"Job", 100}, {"Alarm info", 482, true}}};
constexpr std::array<TListColumn, 2> kAlarmRuleColumns{{{"Job name", 100}, {"Info", 582, true}}};
constexpr std::array<TListColumn, 3> kUserColumns{{{"Login", 100}, {"Name", 100}, {"Email", 582}}};
constexpr std::array<TListColumn, 1> kFilterColumns{{{"Filters", 246, true}}};
constexpr std::array<TListColumn, 4> kStatusPanels{
    {{"Job(s)", 195}, {"Agent(s)", 100}, {"Alarm Rule(s)", 120}, {"Alarm(s)", 50}}};

// Rows follow TMainPageIndex order, so a page number also indexes this array.
constexpr std::array<TMainPageInfo, MainPageCount> kMainPages{{
    {PageJobs, "Jobs", kImageJobsPage},
    {PageAgents, "Agents", kImageAgent},
    {PageAlarmRules, "Alarm Rules", kImageAlarmRulesPage},
    {PageAlarms, "Alarms", kImageAlarm},
    {PageUsers, "Users", kImageUser},
    {PageViewOnly, "View Only", kImageViewOnlyPage},
    {PageLiveView, "Live View", kImageLiveViewPage},
}};

// Captions are in TRibbonTab order, so a tab number indexes this array.
constexpr std::array<std::string_view, RibbonTabCount> kRibbonTabs{
    "FILE", "TOOLS", "JOBS", "AGENTS", "ALARM RULES", "ALARMS", "USERS", "HELP"};

}  // namespace

std::span<const TListColumn> JobListColumns() { return kJobColumns; }
std::span<const TListColumn> AgentListColumns() { return kAgentColumns; }
std::span<const TListColumn> AlarmListColumns() { return kAlarmColumns; }
std::span<const TListColumn> AlarmRuleListColumns() { return kAlarmRuleColumns; }
std::span<const TListColumn> UserListColumns() { return kUserColumns; }
std::span<const TListColumn> FilterListColumns() { return kFilterColumns; }
std::span<const TListColumn> StatusPanels() { return kStatusPanels; }

TAgentRowTexts AgentRowTexts(const model::THLAgent& agent) {
  // The logging flag is shown as the word Yes or No.
  return {agent.AgentName, agent.KnownAs, agent.AgentVersion, agent.AgentLogEnabled ? "Yes" : "No"};
}

int32_t AlarmJobImage(int32_t jobType) {
  const TJobTypeDescriptor* row = FindJobTypeDescriptor(jobType);
  // An unknown type gives kNoImage. This includes the 0 that is passed when the alarm's job is not
  // cached.
  return row == nullptr ? kNoImage : row->AlarmImage;
}

TAlarmRowTexts AlarmRowTexts(const model::THLAlarm& alarm, const std::string& jobName, int32_t jobType,
                             const model::TDateTimeTextContext& context) {
  return {model::DateTimeToFriendlyStr(alarm.AlarmDateTime, context), jobName, AlarmJobImage(jobType), alarm.Info};
}

TRowStyle AlarmRowStyle() {
  TRowStyle style;
  style.Foreground = TForeground::Colour;
  style.ForegroundColour = kFailureColour;
  style.Image = kImageAlarm;
  style.Bold = true;
  return style;
}

TUserRowTexts UserRowTexts(const model::THLUser& user) {
  return {user.Selected, user.UserName, user.UserFullName, user.SMTPEmail};
}

int32_t AgentRowImage() { return kImageAgent; }
int32_t UserRowImage() { return kImageUser; }
int32_t FilterRowImage() { return kImageFilter; }

std::span<const TMainPageInfo> MainPages() { return kMainPages; }

std::span<const std::string_view> RibbonTabCaptions() { return kRibbonTabs; }

// Only the five tabs from Jobs to Users map to a page. File, Tools, Help and any out-of-range
// value give nothing.
std::optional<int32_t> PageOfRibbonTab(int32_t tab) {
  switch (tab) {
    case TabJobs: return PageJobs;
    case TabAgents: return PageAgents;
    case TabAlarmRules: return PageAlarmRules;
    case TabAlarms: return PageAlarms;
    case TabUsers: return PageUsers;
    default: return std::nullopt;
  }
}

// Valid modes run from PageJobs (0) to PageLiveView (6). MainPageCount itself is excluded.
bool IsMainPage(int32_t mode) { return mode >= 0 && mode < MainPageCount; }

// Only the jobs and alarms pages map back to a ribbon tab. Every other page gives nothing.
std::optional<int32_t> RibbonTabOfPage(int32_t page) {
  if (page == PageJobs) return TabJobs;
  if (page == PageAlarms) return TabAlarms;
  return std::nullopt;
}

}  // namespace harlune::core
