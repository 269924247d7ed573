#pragma once
// The columns, cell texts and images of the main window's lists, its pages and its status panels.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/core/JobListText.h"
#include "console/model/DateTimeText.h"
#include "console/model/HLAgent.h"
#include "console/model/HLAlarm.h"
#include "console/model/HLFilter.h"
#include "console/model/HLUser.h"

namespace harlune::core {

struct TListColumn {
  std::string_view Caption;
  int32_t Width;          // pixels; an auto-sized column starts at this width
  bool AutoSize = false;  // fills the rest of the list
};

std::span<const TListColumn> JobListColumns();
std::span<const TListColumn> AgentListColumns();
std::span<const TListColumn> AlarmListColumns();
std::span<const TListColumn> AlarmRuleListColumns();
std::span<const TListColumn> UserListColumns();
std::span<const TListColumn> FilterListColumns();
std::span<const TListColumn> StatusPanels();

struct TAgentRowTexts {
  std::string Name;
  std::string KnownAs;
  std::string Version;
  std::string Logging;
};
TAgentRowTexts AgentRowTexts(const model::THLAgent& agent);

struct TAlarmRowTexts {
  std::string Generated;
  std::string JobName;
  int32_t JobImage = -1;  // by the type of the alarm's job; -1 for none
  std::string Info;
};
// jobName and jobType are those of the alarm's job: empty and 0 when it is not cached.
TAlarmRowTexts AlarmRowTexts(const model::THLAlarm& alarm, const std::string& jobName, int32_t jobType,
                             const model::TDateTimeTextContext& context);
int32_t AlarmJobImage(int32_t jobType);
// Every alarm row: bold, in the failure colour, with the alarm image.
TRowStyle AlarmRowStyle();

struct TUserRowTexts {
  bool Checked = false;
  std::string Login;
  std::string Name;
  std::string Email;
};
TUserRowTexts UserRowTexts(const model::THLUser& user);

// The image every row of the agent, user and filter lists carries.
int32_t AgentRowImage();
int32_t UserRowImage();
int32_t FilterRowImage();

// The pages of the main window, in their order.
enum TMainPageIndex : int32_t {
  PageJobs = 0, PageAgents, PageAlarmRules, PageAlarms, PageUsers, PageViewOnly, PageLiveView, MainPageCount
};
struct TMainPageInfo {
  int32_t Page;
  std::string_view Caption;
  int32_t Image;
};
std::span<const TMainPageInfo> MainPages();
inline constexpr std::string_view kNotLoggedInText = "No user logged in...";

// The ribbon tabs, in their order, and the page each tab click shows (none for the last three
// and the first two: their buttons run actions).
enum TRibbonTab : int32_t {
  TabFile = 0, TabTools, TabJobs, TabAgents, TabAlarmRules, TabAlarms, TabUsers, TabHelp, RibbonTabCount
};
std::span<const std::string_view> RibbonTabCaptions();
std::optional<int32_t> PageOfRibbonTab(int32_t tab);

// What ShowPage does for a mode: no page for a mode outside 0 to 6; the ribbon tab it makes
// active, if any (only the jobs and the alarms pages move the ribbon).
bool IsMainPage(int32_t mode);
std::optional<int32_t> RibbonTabOfPage(int32_t page);

}  // namespace harlune::core
