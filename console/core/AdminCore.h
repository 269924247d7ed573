#pragma once
// The console's main-window state and behaviour without widgets: the start-up sequence and the
// closing wait, the run timer with the action queue and the job scheduler, the completion handler
// and the posted answer records, the refresh tick with the list reloads, agent replies and the
// heartbeat check.
//
// Main thread only. Where the console paces its work (one job or action per pause, the closing
// wait), it continues from a single-shot timer instead of processing events inside a loop, and
// finds the job or action again by its Id, so nothing re-enters a pass and a reload in between
// never leaves a pass on a freed record. Every entry point from Qt catches what it raises and
// shows it through ShowException.

#include <QEvent>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/core/ActionQueue.h"
#include "console/core/AdminPrompts.h"
#include "console/core/AdminView.h"
#include "console/core/AgentFailureLog.h"
#include "console/core/ConsoleClock.h"
#include "console/core/FailureCondenser.h"
#include "console/core/JobResultHandler.h"
#include "console/core/LogList.h"
#include "console/core/PostedRecords.h"
#include "console/core/SendPacer.h"
#include "console/core/ResultChartLoader.h"
#include "console/model/DBInterface.h"
#include "console/model/DateTime.h"
#include "console/model/DateTimeText.h"
#include "console/model/HLAdminCB.h"
#include "console/model/HLGenSettings.h"
#include "console/model/HLJobList.h"
#include "console/model/HLUser.h"
#include "platform/messaging/Listener.h"
#include "platform/messaging/Sender.h"
#include "platform/net/SmtpClient.h"
#include "protocol/Protocol.h"

namespace harlune::core {

class TDatabaseUpgradeRun;
class THLNotificationThread;
class TMainThreadQueue;
struct TNotificationRunOutcome;

struct TAdminCoreOptions {
  std::string ProgramFileName = "HarluneAdmin";  // the application kind for the database interface
  std::string ThisComputerName;                  // empty: this PC's name
  std::string AgentPort = std::string(protocol::kAgentPort);
  std::string ListenerAddress = std::string(protocol::kListenerAddress);
  std::string ListenerPort = std::string(protocol::kConsolePort);
  // The least time between two sends to the same agent (jobs), and the pause before each action.
  std::chrono::milliseconds Pacing{50};
  std::chrono::milliseconds ClosingPoll{50};  // between two looks of the closing wait
  // The closing wait gives up on answers after the job time-out and this much more.
  std::chrono::milliseconds ClosingGrace{10000};
  TConsoleClock Clock = std::chrono::system_clock::now;
  model::TFormatSettings Format = model::TFormatSettings::FromLocale();
  platform::SmtpOptions Smtp;
  // Starts a deployment run (host, user name, password, deployment kind) after an agent's
  // shut-down answer; empty: no deployment runner is present.
  std::function<void(const std::string&, const std::string&, const std::string&, int32_t)> StartDeploymentThread;
};

inline constexpr int32_t kNoSelection = -1;

class TCoreResultView;

class TAdminCore : public QObject {
  Q_OBJECT

 public:
  TAdminCore(IAdminPrompts& prompts, IAdminView& view, TAdminCoreOptions options = {}, QObject* parent = nullptr);
  ~TAdminCore() override;

  // ---- Main-window state ----
  bool FirstActivation = true;
  bool Closing = false;
  bool Master = false;
  bool LoggedIn = false;
  model::THLUser LoggedInUser;
  std::string ThisComputerName;
  std::unique_ptr<model::THLAdminCB> Settings;
  model::THLGenSettings GenSettings;
  TActionQueue ActionQueue;
  model::THLJobList FilteredJobs;
  int32_t SelectedJobId = kNoSelection;
  std::string SelectedJobName;
  int32_t SelectedAgentId = kNoSelection;
  int32_t SelectedAlarmId = kNoSelection;
  int32_t SelectedAlarmRuleId = kNoSelection;
  int32_t SelectedAdminPCId = kNoSelection;
  int32_t SelectedUserId = kNoSelection;
  int32_t SelectedFilterId = kNoSelection;
  std::string FilterText;
  int32_t GraphRange = 30;
  int32_t LastAlarmCount = 0;

  QTimer tmrRunJobs;      // 1000 ms, on the master only
  QTimer tmrRefreshJobs;  // 60000 ms, switched on by every RefreshJobs

  TLogList& LogList() { return *Log; }

  // ---- Start-up and closing ----
  // Runs the start-up sequence on the first activation; later activations do nothing. An older
  // database is upgraded on a thread of its own; the start-up goes on once that has ended.
  void FormActivate();
  bool DatabaseUpgradeUnderway() const { return UpgradeRun != nullptr; }
  // The closing sequence: true when the window may close now. The first request stops the mail
  // run and starts the wait, which runs on from timers and, once nothing is awaited any more,
  // saves the layout and calls the view's CloseWindow. A request during the wait is answered in
  // the window's caption with what it waits for.
  bool FormCloseQuery();
  bool CloseCompleted() const { return ClosingDone; }
  // Asks the window to close (runs the closing wait).
  void Close();

  // The application's error presenter: "An error occurred within Harlune Admin\r\r" + message
  // in an information box; an error while a box is open goes to the log instead.
  void ShowException(const std::exception& error);

  // ---- Run timer ----
  // Only the master's start-up switches it on. Passes pause it while they work and resume it
  // afterwards, so it comes back only when it was switched on and no pass is still working.
  void SetRunTimerOn(bool on);
  bool RunTimerSwitchedOn() const { return RunTimerOn; }
  void PauseRunTimer();
  void ResumeRunTimer();

  void tmrRunJobsTimer();
  // One pass over the cached jobs. A call while a pass is under way runs another pass after it.
  void RunDueJobs();
  bool JobPassUnderway() const { return JobPass.has_value(); }

  // ---- Action queue ----
  void QueueAgentAction(int32_t agentId, int32_t actionType);
  void QueueDeployAction(int32_t depType, const std::string& agentName, int32_t actionType, int32_t agentId,
                         const std::string& password, const std::string& userName);
  // One sending pass over the queue, newest first; then runs `then` unless the pass failed.
  void SendQueuedActions(std::function<void()> then = {});
  bool ActionPassUnderway() const { return ActionPass.has_value(); }
  // Actions sent whose answer (or time-out) has not come back yet.
  std::size_t ActionsAwaitingAnswer() const { return ActionsUnderWay.size(); }

  // ---- Answers ----
  // The completion handler: clears the job's awaiting mark and posts the answer's record.
  void TMLProfileMainCommandReady(const messaging::Completion& completion);
  void HandleAgentReply(const TAgentReplyRec& rec);

  // ---- Refresh ----
  void tmrRefreshJobsTimer();
  void RefreshJobs();
  void RefreshAgents();
  void RefreshAlarmRules();
  void RefreshAlarms();
  void RefreshUsers();
  void RefreshFilters();
  void RefreshAdminPCs();
  void QueueGetAgentInfoForAll();
  void RestartRefreshTimer();
  void CheckAgentHeartbeats();
  void StartNotificationThread();
  bool NotificationRunUnderway() const;

  // ---- Operations the window asks for (AdminCoreOperations.cpp) ----
  // Stores a new job unless its name is taken (false), selects it when asked, then stores its
  // default alarm rule and reloads the jobs and the rules.
  bool StoreNewJob(const model::THLJob& job, bool selectIt);
  // Stores the default alarm rule of the job unless it has one (false) and reloads the rules.
  bool AddDefaultAlarmRule(int32_t jobId);
  // The chart request of a cached job with charts, with a copy of the job and its first rule
  // taken under the interface lock; nothing for a job without charts.
  std::optional<TChartRequest> ChartRequestFor(int32_t jobId);

  // ---- Records the window reads, stores and deletes (AdminCoreRecords.cpp) ----
  // Reads come from the database. Every store or delete but a job update reloads its list
  // afterwards; a deleted job reloads the jobs, the alarm rules and the alarms.
  // The database is there for the window: connected, and not being upgraded.
  bool DatabaseOpen() const { return DBInterface != nullptr && !UpgradeRun; }
  // The database interface from the start-up on, for the dialogs that work on it themselves
  // (the job properties, the deployment wizard), the benchmarks and the tests.
  model::TDBInterface& Database() { return *DBInterface; }
  // Puts db in place of the interface and hands the former one back; for the benchmarks and
  // tests that skip the start-up or take the database away.
  std::unique_ptr<model::TDBInterface> ReplaceDatabase(std::unique_ptr<model::TDBInterface> db) {
    std::swap(db, DBInterface);
    return db;
  }
  model::THLJob ReadJob(int32_t jobId);
  void UpdateJob(const model::THLJob& job);  // carries the change into the cached job, no reload
  void DeleteJob(int32_t jobId);
  model::THLAlarmRule ReadAlarmRule(int32_t ruleId);
  void UpdateAlarmRule(const model::THLAlarmRule& rule);
  void DeleteAlarmRule(int32_t ruleId);
  void DeleteAlarms(const std::vector<int32_t>& alarmIds);
  model::THLAgent ReadAgent(int32_t agentId);
  void UpdateAgent(const model::THLAgent& agent);
  std::string AgentName(int32_t agentId);  // "Unknown" when no agent has the Id
  model::THLUser ReadUser(int32_t userId);
  // Whether a user other than the one of that Id has the login (as the log-in looks it up).
  bool LoginInUse(const std::string& login, int32_t userId);
  // Both raise, storing nothing, when another user has the user's login.
  void AddUser(const model::THLUser& user);
  void UpdateUser(const model::THLUser& user);
  void DeleteUser(int32_t userId);
  model::THLFilter ReadFilter(int32_t filterId);
  void AddFilter(const model::THLFilter& filter);
  void UpdateFilter(const model::THLFilter& filter);
  void DeleteFilter(int32_t filterId);
  model::THLAdminPC ReadAdminPC(int32_t pcId);
  void UpdateAdminPC(const model::THLAdminPC& pc);
  // The list caches the window shows, reloaded by the Refresh calls; main thread only.
  const model::THLJobList& CachedJobs() const { return DBInterface->JobList; }
  const model::THLAgentList& CachedAgents() const { return DBInterface->AgentList; }
  const model::THLAlarmRuleList& CachedAlarmRules() const { return DBInterface->AlarmRuleList; }
  const model::THLAlarmList& CachedAlarms() const { return DBInterface->AlarmList; }
  const model::THLUserList& CachedUsers() const { return DBInterface->UserList; }
  const model::THLFilterList& CachedFilters() const { return DBInterface->FilterList; }
  std::string JobName(int32_t jobId);  // empty when none
  int32_t JobType(int32_t jobId);      // 0 when none
  model::THLFilter CachedFilter(int32_t filterId);
  void ToggleJobSelected(int32_t jobId);
  void ToggleUserSelected(int32_t userId);
  // Filters the cached jobs by FilterText into FilteredJobs.
  void ApplyFilterText();
  void UpgradeDatabase();

  // ---- Selection ----
  void SelectJob(int32_t jobId);
  void SelectFilter(int32_t filterId);

  // The port the console's listener is bound to; 0 when it is off.
  uint16_t ListenerBoundPort() const;

 signals:
  void JobPassFinished();
  void ActionPassFinished();
  void Closed();

 protected:
  bool event(QEvent* event) override;

 private:
  struct TJobPass {
    std::vector<int32_t> JobIds;  // the cached jobs at the start, in list order
    std::size_t Next = 0;         // the next to look at; the due ones before it wait in the pacer
    TPaceClock::time_point Started;
    int Late = 0;  // jobs sent after the next pass was due
  };
  struct TActionPass {
    std::vector<TActionSerial> Serials;  // the queue at the start, newest first
    std::size_t Next = 0;
    bool Paused = false;
    std::function<void()> Then;
  };

  // Runs work; an error it raises goes to ShowException.
  void Guarded(const std::function<void()>& work);
  void Continue(std::chrono::milliseconds after, void (TAdminCore::*step)());

  void CheckLoginFree(const model::THLUser& user);
  // Runs a part of the start-up; an error ends the start-up (and, without a login, the console).
  void RunStartUpPart(const std::function<void()>& part);
  void RunStartUp();
  void StartDatabaseUpgrade();
  void DatabaseUpgradeEnded(std::exception_ptr error);
  void RunStartUpAfterUpgrade();
  bool SetUpDatabase();
  bool RunDatabaseWizardRoad(bool locationWasEmpty);
  enum class TConnectOutcome { Connected, InUse, Failed };
  TConnectOutcome ConnectOrTell();
  void LoadAndShowLists();
  void StartMasterWork();
  void CreateFirstUser();
  void ShowStartPage();
  void AddDefaultAgentAndJob();
  void ShowTipsAtStartUp();
  void RestoreLayout();

  void ContinueJobPass();
  // Looks at the job at Next and moves on: a due job joins the pacer, one whose agent does not
  // respond is skipped.
  void LookAtNextJob();
  void SendPacedJob(const TPacedJob& paced);
  void EndJobPass();
  void SkipJob(const model::THLJob& job);
  void SendJob(const model::THLJob& job);
  model::THLJob* CachedJob(int32_t jobId, std::size_t likelyIndex);
  void ClearRunning(int32_t jobId);

  void ContinueActionPass();
  void EndActionPass(bool runThen);
  bool SendAction(TActionSerial serial);

  // After a notification run: a failed run logs why, condensed while the same failure repeats.
  void MailRunEnded(const TNotificationRunOutcome& outcome);

  void PostJobResult(const TJobResultRec& rec);
  void HandleJobResult(const TJobResultRec& rec);

  // The waiting line of the first job or action that awaits its answer (each logged once per
  // closing); empty when none does.
  std::string AwaitedAnswer();
  void CheckClosing();
  void ShowClosingWait();
  void FinishClosing();
  std::string MainCaption() const;

  std::string AgentNameOf(int32_t agentId);

  IAdminPrompts& Prompts;
  IAdminView& View;
  TAdminCoreOptions Options;
  std::unique_ptr<model::TDBInterface> DBInterface;  // from the start-up on
  std::unique_ptr<TLogList> Log;
  std::unique_ptr<TAgentFailureLog> AgentFailures;  // why commands and answers brought nothing usable

  bool RunTimerOn = false;
  int RunTimerPauses = 0;
  std::optional<TJobPass> JobPass;
  bool JobPassRequested = false;
  TSendPacer JobPacer;  // the last sends to each agent outlive a pass
  std::optional<TActionPass> ActionPass;
  bool ActionPassRequested = false;
  std::map<TActionSerial, std::string> ActionsUnderWay;  // sent, answer awaited: their captions
  TFailureCondenser MailFailures;
  TMainThreadQueue* MainQueue = nullptr;  // a child: hands other threads' work to this one

  bool ErrorBoxOpen = false;
  // The window was laid out with the stored layout; only then does the closing store it, so a
  // start-up that ended before never overwrites what another start left.
  bool LayoutRestored = false;
  bool ClosingStarted = false;
  bool ClosingDone = false;
  bool JobWaitLogged = false;
  bool ActionWaitLogged = false;
  bool AnswersGivenUp = false;   // the answers' deadline passed: only the mail run is waited for
  bool CloseAskedAgain = false;  // a close request came during the wait
  std::string ClosingWait;       // what the last look of the wait found to wait for
  std::string ClosingCaptionShown;
  std::chrono::steady_clock::time_point ClosingDeadline;

  // Destroyed in reverse order: the sender first (its last completions may still name jobs),
  // then the notification runner, the result handler and at last the database interface above.
  std::unique_ptr<TCoreResultView> ResultView;
  std::unique_ptr<TJobResultHandler> ResultHandler;
  std::unique_ptr<THLNotificationThread> NotificationThread;
  std::unique_ptr<messaging::Listener> Listener;
  std::unique_ptr<messaging::Sender> Sender;
  std::unique_ptr<TDatabaseUpgradeRun> UpgradeRun;  // first to go: it waits for the upgrade's end
};

}  // namespace harlune::core
