#pragma once
// What the console core tells its main window. The window draws from the core's state and the
// database interface's caches; every call here only says what changed.

#include <cstdint>
#include <string>

#include "console/model/HLJob.h"
#include "console/model/HLResult.h"

namespace harlune::core {

enum class TMainPage { Jobs = 0, Agents = 1, AlarmRules = 2, Alarms = 3, Users = 4, ViewOnly = 5 };

class IAdminView {
 public:
  virtual ~IAdminView() = default;
  virtual void ShowPage(TMainPage page) = 0;
  virtual bool AgentsPageShown() const = 0;
  virtual void ShowNoResultsGraph() = 0;
  virtual void RestoreLayout() = 0;  // window place, column widths and splitters from the settings
  virtual void SaveLayout() = 0;     // and back into the settings file
  virtual void SetGraphRangeButtons(int32_t days) = 0;
  virtual void SetStatusPanelText(int32_t panel, const std::string& text) = 0;  // 0 jobs .. 3 alarms
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void SetListCheckBoxes(bool shown) = 0;  // the job and user lists' check boxes

  // The lists were reloaded from the database.
  virtual void DisplayJobsFromFilter() = 0;  // the job list and the live view, through the filter
  virtual void DisplayAgents() = 0;
  virtual void DisplayAlarmRules() = 0;
  virtual void DisplayAlarms() = 0;
  virtual void DisplayUsers() = 0;
  virtual void DisplayFilters() = 0;
  virtual void DisplayAdminPCs() = 0;
  virtual void UpdateJobsOKLabel() = 0;

  // One job's row changed (after an answer).
  virtual void AddJobsToListView(const model::THLJob& job) = 0;
  virtual void DrawResultsGraphs(int32_t jobId) = 0;
  // A result row of a job answer was stored, before the redraw of that job's charts.
  virtual void ResultStored(const model::THLResult& /*result*/) {}
  virtual void SelectJob(int32_t jobId) = 0;
  virtual void SelectFilter(int32_t filterId) = 0;

  // The start-up's upgrade of an older database began (true) or ended (false). While it runs the
  // window says so (text::kUpgradingDatabase) and offers no action that needs the database.
  virtual void ShowDatabaseUpgrade(bool /*underway*/) {}

  // The closing wait is over: the window closes now.
  virtual void CloseWindow() = 0;
};

}  // namespace harlune::core
