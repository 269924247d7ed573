// The start-up sequence on the main window's first activation.

#include <algorithm>

#include "console/core/AdminCore.h"
#include "console/core/AdminCoreResultView.h"
#include "console/core/AdminTexts.h"
#include "console/core/DatabaseUpgradeRun.h"
#include "console/core/DefaultAlarmRule.h"
#include "console/core/MainThreadQueue.h"
#include "console/core/NotificationThread.h"
#include "console/model/AsciiCase.h"
#include "console/model/DatabaseInUse.h"
#include "console/model/DatabaseSchema.h"
#include "platform/system/ComputerName.h"

namespace harlune::core {

namespace {

// The text without blanks and control characters at both ends.
std::string Trimmed(const std::string& text) {
  const auto keep = [](unsigned char c) { return c > ' '; };
  const auto first = std::find_if(text.begin(), text.end(), keep);
  const auto last = std::find_if(text.rbegin(), text.rend(), keep).base();
  return first < last ? std::string(first, last) : std::string();
}

constexpr int32_t kDriveC = 3;
constexpr int32_t kIntervalHours = 1;

}  // namespace

void TAdminCore::FormActivate() {
  if (!FirstActivation) return;
  FirstActivation = false;
  RunStartUpPart([this] { RunStartUp(); });
}

void TAdminCore::RunStartUpPart(const std::function<void()>& part) {
  try {
    part();
  } catch (const std::exception& error) {
    ShowException(error);
    // Without a logged-in user the console must not stay open.
    if (!LoggedIn) Close();
  }
}

void TAdminCore::RunStartUp() {
  Closing = false;
  LastAlarmCount = 0;
  LoggedIn = false;
  SelectedJobId = SelectedAgentId = SelectedAlarmId = SelectedAlarmRuleId = kNoSelection;
  SelectedAdminPCId = SelectedUserId = SelectedFilterId = kNoSelection;
  FilterText.clear();
  FilteredJobs.Clear();

  ThisComputerName = Options.ThisComputerName.empty() ? platform::GetThisComputerName() : Options.ThisComputerName;
  ActionQueue.Clear();
  DBInterface = std::make_unique<model::TDBInterface>(Options.ProgramFileName);
  DBInterface->Clock = LocalClockOf(Options.Clock);
  ResultView = std::make_unique<TCoreResultView>(*this, View);
  ResultHandler = std::make_unique<TJobResultHandler>(*DBInterface, Options.Clock, *Log, *ResultView);
  messaging::SenderOptions senderOptions;
  senderOptions.profileId = protocol::ProfileIdentifier();
  if (MainQueue == nullptr) MainQueue = new TMainThreadQueue(this);
  senderOptions.executor = [queue = MainQueue](std::function<void()> completion) { queue->Post(std::move(completion)); };
  Sender = std::make_unique<messaging::Sender>(std::move(senderOptions));
  LoggedInUser = model::THLUser();
  GenSettings = model::THLGenSettings();
  Settings->ReadSettings();
  for (const std::string& key : Settings->UnreadablePasswords()) {
    Log->AddLogEntry(kLogNotice, text::UnreadablePassword(key));
  }

  if (!SetUpDatabase()) return;

  if (DBInterface->GetDBaseVersion() < model::kCurrentDBaseVersion) {
    StartDatabaseUpgrade();
    return;
  }
  RunStartUpAfterUpgrade();
}

void TAdminCore::StartDatabaseUpgrade() {
  UpgradeRun = std::make_unique<TDatabaseUpgradeRun>(*DBInterface, [this, queue = MainQueue](std::exception_ptr error) {
    queue->Post([this, error] { DatabaseUpgradeEnded(error); });
  });
  View.ShowDatabaseUpgrade(true);
}

void TAdminCore::DatabaseUpgradeEnded(std::exception_ptr error) {
  UpgradeRun.reset();
  View.ShowDatabaseUpgrade(false);
  if (Closing) return;  // the window was closed meanwhile: the closing wait ends now
  RunStartUpPart([this, error] {
    if (error) std::rethrow_exception(error);
    RunStartUpAfterUpgrade();
  });
}

void TAdminCore::RunStartUpAfterUpgrade() {
  Master = DBInterface->ClaimMasterAdmin(ThisComputerName, GenSettings);

  LoadAndShowLists();
  if (Master) StartMasterWork();

  CreateFirstUser();
  LoggedIn = Prompts.RunLoginDialog(*DBInterface, LoggedInUser);
  View.SetCaption(MainCaption());
  if (LoggedIn) ShowStartPage();
  View.SetListCheckBoxes(LoggedInUser.CanReadWrite);
  if (!LoggedIn) {
    Close();
    return;
  }
  AddDefaultAgentAndJob();
  ShowTipsAtStartUp();
}

// Steps of the database: the wizard when no location is set, then the connection. False when
// the start-up ends here (the window is asked to close). A failed connection never changes the
// stored location: a database that another program has open is only reported (clearing the
// location would lead to creating a new database over the live one); any other failure offers the
// wizard again at once, and the location changes only through the settings dialog's OK.
bool TAdminCore::SetUpDatabase() {
  if (Settings->FirebirdDBLocation.empty() && !RunDatabaseWizardRoad(true)) return false;
  Settings->ReadSettings();
  if (Settings->FirebirdDBLocation.empty()) return true;
  switch (ConnectOrTell()) {
    case TConnectOutcome::Connected:
      return true;
    case TConnectOutcome::InUse:
      Close();
      return false;
    case TConnectOutcome::Failed:
      break;
  }
  if (!RunDatabaseWizardRoad(false)) return false;
  Settings->ReadSettings();
  if (ConnectOrTell() == TConnectOutcome::Connected) return true;
  Close();
  return false;
}

// The database wizard, the settings dialog and, when asked for, the new database. False when the
// start-up ends here.
bool TAdminCore::RunDatabaseWizardRoad(bool locationWasEmpty) {
  bool createNew = false;
  if (!Prompts.RunDatabaseWizard(createNew)) {
    if (locationWasEmpty) {
      // Cleared already unless another console set it meanwhile: then it is cleared in the file.
      // An empty location is not written again, so the file keeps every other byte.
      Settings->ReadSettings();
      if (!Settings->FirebirdDBLocation.empty()) {
        Settings->FirebirdDBLocation.clear();
        Settings->WriteSettings();
      }
    }
    Close();
    return false;
  }
  Settings->ReadSettings();
  if (Prompts.RunSettingsDialog(*Settings, true, createNew)) Settings->WriteSettings();
  Settings->ReadSettings();
  if (Trimmed(Settings->FirebirdDBLocation).empty()) {
    Prompts.ShowInformation(std::string(text::kNoLocation));
    Close();
    return false;
  }
  if (createNew) DBInterface->CreateOrUpgradeDatabase(true);
  return true;
}

TAdminCore::TConnectOutcome TAdminCore::ConnectOrTell() {
  try {
    DBInterface->Connect();
    return TConnectOutcome::Connected;
  } catch (const std::exception& error) {
    if (model::IsDatabaseInUse(error)) {
      Prompts.ShowError(std::string(text::kConnectErrorCaption),
                        model::DatabaseInUseMessage(Settings->FirebirdDBLocation + model::kDatabaseFileName));
      return TConnectOutcome::InUse;
    }
    Prompts.ShowError(std::string(text::kConnectErrorCaption), std::string(text::kConnectError));
    return TConnectOutcome::Failed;
  }
}

void TAdminCore::RestoreLayout() {
  SelectedFilterId = Settings->LastSelectedFilter;
  GraphRange = Settings->GraphHist;
  View.RestoreLayout();
  LayoutRestored = true;
}

void TAdminCore::LoadAndShowLists() {
  View.ShowPage(TMainPage::ViewOnly);
  View.ShowNoResultsGraph();
  RestoreLayout();
  RefreshJobs();
  RefreshAdminPCs();
  RefreshAlarms();
  RefreshAgents();
  RefreshAlarmRules();
  RefreshFilters();
  RefreshUsers();
  SelectFilter(Settings->LastSelectedFilter);
  View.SetGraphRangeButtons(GraphRange);
}

// Before the login: the master listens, sends what is due, keeps sending and mails.
void TAdminCore::StartMasterWork() {
  messaging::ListenerOptions listenerOptions;
  listenerOptions.profileId = protocol::ProfileIdentifier();
  Listener = std::make_unique<messaging::Listener>(std::move(listenerOptions));
  Listener->Start(Options.ListenerAddress, Options.ListenerPort);
  RunDueJobs();
  SetRunTimerOn(true);
  NotificationThread = std::make_unique<THLNotificationThread>(
      *DBInterface, *Settings, Options.Format, Options.Smtp,
      [this, queue = MainQueue](const TNotificationRunOutcome& outcome) {
        queue->Post([this, outcome] { Guarded([&] { MailRunEnded(outcome); }); });
      });
  StartNotificationThread();
}

void TAdminCore::CreateFirstUser() {
  const model::THLUserList& users = DBInterface->UserList;
  if (users.FindFirst([](const model::THLUser& user) { return !user.UserPassword.empty(); }) != nullptr) return;
  Prompts.ShowInformation(std::string(text::kFirstRun));
  model::THLUser user;
  user.CanReadWrite = true;
  if (!Prompts.RunFirstUserDialog(user)) return;
  user.CanReadWrite = true;
  DBInterface->AddUser(user);
  RefreshUsers();
}

void TAdminCore::ShowStartPage() {
  const bool alarmsFirst = DBInterface->AlarmList.Count() > 0 && Settings->ShowAlarmTabOnStartUp;
  View.ShowPage(alarmsFirst ? TMainPage::Alarms : TMainPage::Jobs);
}

void TAdminCore::AddDefaultAgentAndJob() {
  const std::string agentName = model::UpperAsciiLetters(ThisComputerName);
  if (DBInterface->AgentList.Count() == 0) {
    model::THLAgent agent;
    agent.AgentName = agentName;
    agent.KnownAs = agentName;
    DBInterface->AddAgent(agent);
    RefreshAgents();
  }
  if (DBInterface->JobList.Count() == 0) {
    model::THLJob job;
    job.Name = std::string(text::kDefaultJobName);
    job.JobType = protocol::jobtype::DiskFree;
    job.Agent = agentName;
    job.RunEveryDurationType = kIntervalHours;
    job.RunEveryXMinutes = 60;
    job.Accelerated = false;
    job.RunEveryXMinutesA = 5;
    job.DiskDriveI = kDriveC;
    job.LastRunTime = model::kZeroDateTime;
    job.NextRunTime = model::FromTimePoint(Options.Clock());
    job.NotifyOnFailure = false;
    job.RenotifyOnFailure = false;
    job.HighAlert = true;
    DBInterface->AddJob(job);
    RefreshJobs();
    const int32_t jobId = DBInterface->GetJobIdByName(job.Name);
    SelectJob(jobId);
    model::THLAlarmRule rule;
    FillDefaultAlarmRule(protocol::jobtype::DiskFree, jobId, *Settings, rule);
    DBInterface->AddAlarmRule(rule);
    RefreshAlarmRules();
  }
}

void TAdminCore::ShowTipsAtStartUp() {
  Settings->ReadSettings();
  if (!Settings->ShowTips) return;
  bool showTips = Settings->ShowTips;
  Prompts.RunTipsDialog(showTips);
  Settings->ShowTips = showTips;
  Settings->WriteSettings();
}

std::string TAdminCore::MainCaption() const {
  return std::string(text::kCaption) + std::string(text::kConsoleVersion) +
         (Master ? std::string(text::kMasterCaption) : std::string());
}

}  // namespace harlune::core
