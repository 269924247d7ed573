// The refresh tick, the reloads of the main window's lists and the heartbeat check.

#include <memory>

#include "console/core/AdminCore.h"
#include "console/core/AdminTexts.h"
#include "console/core/JobFilter.h"
#include "console/model/DateTimeText.h"
#include "console/model/HLLogEntryList.h"

namespace harlune::core {

namespace {

// Runs its work when it leaves its scope, also by an exception.
template <typename Work>
class TAtExit {
 public:
  // The work is held by value; copying is forbidden so it runs exactly once.
  explicit TAtExit(Work work) : Finally(std::move(work)) {}
  ~TAtExit() { Finally(); }
  TAtExit(const TAtExit&) = delete;
  TAtExit& operator=(const TAtExit&) = delete;

 private:
  Work Finally;
};

}  // namespace

// The run timer is paused across the reloads and resumed by the guard, also after an exception.
void TAdminCore::tmrRefreshJobsTimer() {
  PauseRunTimer();
  TAtExit resume([this] { ResumeRunTimer(); });
  // The selected Id is saved first and selected again last, after all four lists have been
  // reloaded and redrawn.
  const int32_t selected = SelectedJobId;
  RefreshJobs();
  RefreshAgents();
  RefreshAlarmRules();
  RefreshAlarms();
  // On the master each tick also calls StartNotificationThread.
  if (Master) StartNotificationThread();
  SelectJob(selected);
}

void TAdminCore::RefreshJobs() {
  // Stopping here and starting on exit restarts the refresh interval from the end of every
  // refresh, even one that returns early.
  tmrRefreshJobs.stop();
  TAtExit restart([this] { tmrRefreshJobs.start(); });
  const model::THLJobList& jobs = DBInterface->JobList;
  // the awaiting marks live only in the cache; a deleted job has left it already, so the gauge
  // follows the delete all the same
  if (jobs.FindFirst([](const model::THLJob& job) { return job.Running == 1; }) != nullptr) {
    // While any job awaits its answer only the gauge is updated: no reload, no new count in the
    // status panel.
    View.UpdateJobsOKLabel();
    return;
  }
  DBInterface->LoadJobs();
  FilterJobs(DBInterface->JobList, FilterText, FilteredJobs);
  View.DisplayJobsFromFilter();
  // Status panels: 0 jobs, 1 agents, 2 alarm rules, 3 filters.
  View.SetStatusPanelText(0, "Job(s) = " + std::to_string(DBInterface->JobList.Count()) + " at " +
                                 model::TimeToStr(model::FromTimePoint(Options.Clock()), Options.Format));
  View.UpdateJobsOKLabel();
  SelectJob(SelectedJobId);
}

void TAdminCore::RefreshAgents() {
  DBInterface->LoadAgents();
  View.SetStatusPanelText(1, "Agent(s) = " + std::to_string(DBInterface->AgentList.Count()));
  View.DisplayAgents();
  // Each agents reload while that page shows queues one GetVersion action per agent; they leave
  // only with the next action pass.
  if (View.AgentsPageShown()) QueueGetAgentInfoForAll();
}

void TAdminCore::RefreshAlarmRules() {
  DBInterface->LoadAlarmRules();
  View.SetStatusPanelText(2, "Alarm Rule(s) = " + std::to_string(DBInterface->AlarmRuleList.Count()));
  View.DisplayAlarmRules();
}

void TAdminCore::RefreshAlarms() {
  DBInterface->LoadAlarms();
  View.DisplayAlarms();
}

void TAdminCore::RefreshUsers() {
  DBInterface->LoadUsers();
  View.DisplayUsers();
}

void TAdminCore::RefreshFilters() {
  DBInterface->LoadFilters();
  View.DisplayFilters();
  View.SetStatusPanelText(3, "Filter(s) = " + std::to_string(DBInterface->FilterList.Count()));
}

void TAdminCore::RefreshAdminPCs() {
  DBInterface->LoadAdminPCs();
  View.DisplayAdminPCs();
}

// SelectedAgentId is set to each agent in turn and put back by the guard, even after an exception.
void TAdminCore::QueueGetAgentInfoForAll() {
  PauseRunTimer();
  const int32_t selected = SelectedAgentId;
  TAtExit restore([this, selected] {
    SelectedAgentId = selected;
    ResumeRunTimer();
  });
  const model::THLAgentList& agents = DBInterface->AgentList;
  for (const model::THLAgent& agent : agents) {
    SelectedAgentId = agent.Id;
    auto action = std::make_unique<model::THLAction>();
    action->ActionType = protocol::action::GetVersion;
    action->AgentId = SelectedAgentId;
    action->AgentName = DBInterface->GetAgentName(SelectedAgentId);
    action->DisplayText = std::string(text::kGetAgentInfo);
    ActionQueue.Append(std::move(action));
  }
}

void TAdminCore::RestartRefreshTimer() {
  // Stop then start restarts the interval from now.
  tmrRefreshJobs.stop();
  tmrRefreshJobs.start();
}

void TAdminCore::CheckAgentHeartbeats() {
  model::THLLogEntryList rows;
  // Reads log entries with CheckAgentsHeartbeatsFreq plus one as the count passed; an agent with
  // no row among them is unheard.
  DBInterface->LoadLogEntries(Settings->CheckAgentsHeartbeatsFreq + 1, rows);
  const model::THLAgentList& agents = DBInterface->AgentList;
  for (const model::THLAgent& agent : agents) {
    const auto heard = [&agent](const model::THLLogEntry& row) { return row.AgentId == agent.Id; };
    if (rows.FindFirst(heard) != nullptr) continue;
    const int32_t hbJob = DBInterface->GetHeartbeatJobId(agent.Id);
    const model::THLAlarmList& alarms = DBInterface->AlarmList;
    const auto listed = [hbJob](const model::THLAlarm& alarm) { return alarm.JobId == hbJob; };
    // The cached alarm list is not reloaded here, so an alarm for the heartbeat job already held
    // there prevents a duplicate, and the added alarm shows only after RefreshAlarms.
    if (alarms.FindFirst(listed) != nullptr) continue;
    model::THLAlarm alarm;
    alarm.JobId = hbJob;
    alarm.Info = text::HeartbeatAlarm(agent.AgentName);
    DBInterface->AddAlarm(alarm);
  }
}

}  // namespace harlune::core
