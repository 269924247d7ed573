// The start-up sequence and the master decision, with scripted prompts.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "console/core/AdminTexts.h"
#include "console/model/DatabaseInUse.h"
#include "platform/system/IniFile.h"
#include "tests/core/CoreFixture.h"
#include "tests/fixtures/OtherProgram.h"
#include "tests/fixtures/Version0Database.h"

namespace harlune::testing {
namespace {

using core::TMainPage;

// Adds two helpers to CoreFixture. One swaps in a database at schema version 0. The other runs the
// start-up only as far as FormActivate, so a test can look at the state while the upgrade is still
// running.
class StartUpTest : public CoreFixture {
 protected:
  // The fixture's database replaced by one at schema version 0 that holds a result.
  void MakeVersion0Database() {
    // The fixture's file goes first, so the version 0 database is created at the same path the
    // console's settings point to.
    std::filesystem::remove(console_->Params().databasePath);
    // Buffered writes create the file without forced writes, as
    // AScratchDatabaseCanBeCreatedWithoutForcedWrites in DatabaseTest checks.
    CreateVersion0Database(console_->Params(), database::Connection::Writes::Buffered);
    // The row names no FileAge. The upgrade test later expects FileAge to read -1, which shows the
    // upgrade also touched existing result rows.
    RawDatabase(console_->Params()).Exec("insert into HLResults (Deleted,JobId,JobType,DiskSpaceLeft) values ('F',1,6,5)");
  }
  // The start-up up to the point where it hands back to the event loop.
  void Activate() {
    // The core is built with the scripted prompts and the recording view. Only FormActivate is
    // called and nothing here pumps events, so the caller sees the state at the point control
    // would return to the event loop.
    core_ = std::make_unique<core::TAdminCore>(prompts_, view_, Options(kConsolePC));
    core_->FormActivate();
  }
};

// The empty database has no users, agents, jobs or master. The first start fills each of them and
// makes this console the master.
TEST_F(StartUpTest, FirstStartOnAnEmptyDatabaseMakesTheMasterWithDefaultAgentJobAndRule) {
  StartAgent();
  StartCore();

  EXPECT_TRUE(core_->Master);
  EXPECT_TRUE(core_->LoggedIn);
  EXPECT_EQ(view_.Caption, "Harlune Admin - 2.0.1 - *** MASTER ***");
  // The master's name is stored in HLGeneral. ASecondConsoleIsNotTheMasterAndNeverSends seeds
  // another name there, and that console does not become master.
  EXPECT_EQ(Single("SELECT MasterAdmin FROM HLGeneral"), kConsolePC);
  // A nonzero port means the listener is bound. A console that is not the master reports 0.
  EXPECT_NE(core_->ListenerBoundPort(), 0);
  EXPECT_TRUE(core_->RunTimerSwitchedOn());
  EXPECT_TRUE(core_->tmrRunJobs.isActive());
  EXPECT_TRUE(core_->tmrRefreshJobs.isActive());

  // No user had a password: the first-user prompt came before the login.
  ASSERT_EQ(prompts_.FirstUserDialogs, 1);
  // front() is the first information message, so the first-run text came before any other message
  // of this start.
  EXPECT_EQ(prompts_.Information.front(), std::string(core::text::kFirstRun));
  EXPECT_EQ(Single("SELECT CanReadWrite FROM HLUsers WHERE UserName = 'admin'"), "T");
  EXPECT_TRUE(view_.CheckBoxes);

  // The empty database had no agent, so exactly one is added, named after this PC.
  ASSERT_EQ(Db().AgentList.Count(), 1);
  EXPECT_EQ(Db().AgentList.GetItem(0).AgentName, kConsolePC);
  const model::THLJob& job = CachedJob("Check Space on My C Drive");
  EXPECT_EQ(job.JobType, 6);
  EXPECT_EQ(job.DiskDriveI, 3);
  EXPECT_EQ(job.RunEveryXMinutes, 60);
  // The new default job is left selected, and the alarm rule added with it points at that job's
  // Id.
  EXPECT_EQ(core_->SelectedJobId, job.Id);
  ASSERT_EQ(Db().AlarmRuleList.Count(), 1);
  EXPECT_EQ(Db().AlarmRuleList.GetItem(0).JobId, job.Id);
  EXPECT_EQ(Db().AlarmRuleList.GetItem(0).MinDiskSpace, 10);
  // Pages records every page shown, in order. The view-only page comes first, and Jobs comes last
  // because no alarms exist.
  EXPECT_EQ(view_.Pages.front(), TMainPage::ViewOnly);
  EXPECT_EQ(view_.Pages.back(), TMainPage::Jobs);
  EXPECT_EQ(prompts_.TipsDialogs, 1);
  EXPECT_FALSE(core_->Settings->ShowTips);  // the tips box was unticked and written
}

// HLGeneral already names OTHERPC as master, and a job named due is waiting. This console must not
// listen, run jobs or ask for a first user.
TEST_F(StartUpTest, ASecondConsoleIsNotTheMasterAndNeverSends) {
  Seed([](model::TDBInterface& db) {
    AddUserAndAgent(db);
    model::THLGenSettings general;
    db.ClaimMasterAdmin("OTHERPC", general);
    AddHeartbeatJob(db, "due", true);
  });
  StartAgent();
  StartCore();

  EXPECT_FALSE(core_->Master);
  EXPECT_EQ(view_.Caption, "Harlune Admin - 2.0.1");
  EXPECT_EQ(core_->ListenerBoundPort(), 0);
  EXPECT_FALSE(core_->tmrRunJobs.isActive());
  EXPECT_EQ(prompts_.FirstUserDialogs, 0);

  // A refresh tick is run by hand. Even with a due job the run timer stays off, no log row for due
  // appears, and Running stays 0.
  core_->tmrRefreshJobsTimer();
  EXPECT_FALSE(core_->tmrRunJobs.isActive());
  EXPECT_EQ(LogCount("due"), 0);
  EXPECT_EQ(CachedJob("due").Running, 0);
}

// The stored master is kConsolePC and this core starts with the lower-case name consolepc. Master
// is expected false, so the names are compared with case counting.
TEST_F(StartUpTest, ANameThatDiffersOnlyInLetterCaseIsNotTheMaster) {
  Seed([](model::TDBInterface& db) {
    AddUserAndAgent(db);
    model::THLGenSettings general;
    db.ClaimMasterAdmin(kConsolePC, general);
  });
  StartCore("consolepc");
  EXPECT_FALSE(core_->Master);
}

// The option is left as the fixture's settings file has it. The stored alarm then makes Alarms the
// last page shown.
TEST_F(StartUpTest, WithAlarmsAndTheOptionOnTheAlarmsPageComesFirst) {
  Seed([](model::TDBInterface& db) {
    AddUserAndAgent(db);
    model::THLAlarm alarm;
    alarm.Info = "raised";
    db.AddAlarm(alarm);
  });
  StartCore();
  EXPECT_EQ(view_.Pages.back(), TMainPage::Alarms);
}

TEST_F(StartUpTest, WithAlarmsAndTheOptionOffTheJobsPageComesFirst) {
  Seed([](model::TDBInterface& db) {
    AddUserAndAgent(db);
    model::THLAlarm alarm;
    alarm.Info = "raised";
    db.AddAlarm(alarm);
  });
  // The option is switched off by rewriting the settings file before the start. Reading first
  // keeps the file's other values.
  model::THLAdminCB settings;
  settings.ReadSettings();
  settings.ShowAlarmTabOnStartUp = false;
  settings.WriteSettings();
  StartCore();
  EXPECT_EQ(view_.Pages.back(), TMainPage::Jobs);
}

// The only user has no password. The first-user prompt still appears, so the start-up counts users
// with a password, not users.
TEST_F(StartUpTest, UsersThatAllLackAPasswordStillGetTheFirstUserPrompt) {
  Seed([](model::TDBInterface& db) {
    model::THLUser user;
    user.UserName = "nopassword";
    db.AddUser(user);
  });
  StartCore();
  EXPECT_EQ(prompts_.FirstUserDialogs, 1);
  // Two rows: the passwordless user plus the one the first-user prompt created.
  EXPECT_EQ(Single("SELECT COUNT(*) FROM HLUsers"), "2");
}

// AddUserAndAgent supplies a user and an agent, so no first-user prompt appears and no agent is
// added. Only the default job and its rule are new.
TEST_F(StartUpTest, AStartWithAnAgentButNoJobAddsOnlyTheDefaultJobAndItsRule) {
  Seed(AddUserAndAgent);
  StartCore();
  EXPECT_EQ(prompts_.FirstUserDialogs, 0);
  EXPECT_EQ(Single("SELECT COUNT(*) FROM HLAgents"), "1");
  const model::THLJob& job = CachedJob("Check Space on My C Drive");
  EXPECT_EQ(job.Agent, kConsolePC);
  EXPECT_EQ(job.RunEveryDurationType, 1);
  EXPECT_EQ(job.RunEveryXMinutesA, 5);
  EXPECT_TRUE(job.HighAlert);
  EXPECT_FALSE(job.NotifyOnFailure);
  EXPECT_EQ(Single("SELECT COUNT(*) FROM HLAlarmRules WHERE JobId = " + std::to_string(job.Id)), "1");
  // Resetting the core ends the first run, so the next StartCore opens the same database afresh.
  core_.reset();

  // The next start finds both and adds nothing.
  StartCore();
  EXPECT_EQ(Single("SELECT COUNT(*) FROM HLAgents"), "1");
  EXPECT_EQ(Single("SELECT COUNT(*) FROM HLJobs"), "1");
  EXPECT_EQ(Single("SELECT COUNT(*) FROM HLAlarmRules"), "1");
}

// Activate stops before any events are processed. The asserts up to ProcessUntil therefore see the
// upgrade in progress, and the rest see the state after it.
TEST_F(StartUpTest, AnOlderDatabaseIsUpgradedOffTheMainThreadWhileTheWindowSaysSoThenTheStartUpGoesOn) {
  MakeVersion0Database();
  Activate();
  // Back in the event loop with the upgrade under way: the window paints, and lets the database be.
  EXPECT_TRUE(core_->DatabaseUpgradeUnderway());
  // The main thread keeps the database closed while the upgrade works on it.
  EXPECT_FALSE(core_->DatabaseOpen());
  // UpgradeShown logs each change of the upgrade notice: true when shown, false when hidden.
  EXPECT_EQ(view_.UpgradeShown, std::vector<bool>{true});
  EXPECT_EQ(prompts_.LoginDialogs, 0);

  // ProcessUntil pumps events until the login happens, which comes only after the upgrade has
  // finished and the start-up has resumed.
  ASSERT_TRUE(ProcessUntil([this] { return core_->LoggedIn; }));
  EXPECT_EQ(view_.UpgradeShown, (std::vector<bool>{true, false}));
  EXPECT_TRUE(core_->DatabaseOpen());
  // The upgrade takes the version 0 schema all the way to 27.
  EXPECT_EQ(Db().GetDBaseVersion(), 27);
  EXPECT_EQ(Single("SELECT FileAge FROM HLResults"), "-1");
  EXPECT_TRUE(core_->Master);
  EXPECT_EQ(view_.Pages.back(), TMainPage::Jobs);
}

TEST_F(StartUpTest, ClosingDuringTheUpgradeWaitsForItAndStartsNothingAfterIt) {
  MakeVersion0Database();
  Activate();
  // The close is refused while the upgrade runs. It completes later, once the upgrade has ended,
  // and no login follows.
  EXPECT_FALSE(core_->FormCloseQuery());
  ASSERT_TRUE(ProcessUntil([this] { return core_->CloseCompleted(); }));
  EXPECT_FALSE(core_->DatabaseUpgradeUnderway());
  EXPECT_EQ(view_.UpgradeShown, (std::vector<bool>{true, false}));
  EXPECT_EQ(prompts_.LoginDialogs, 0);
  // The upgrade still ran to its end before the close completed.
  EXPECT_EQ(Single("SELECT DBaseVersion FROM HLGeneral"), "27");
}

TEST_F(StartUpTest, AnUpgradeThatFailsShowsTheErrorAndCloses) {
  // With no HLGeneral row there is no version to read, so the upgrade fails.
  RawDatabase(console_->Params()).Exec("DELETE FROM HLGeneral");  // no version to upgrade from
  Activate();
  // The failure arrives through the event loop, so the test waits for the single close it causes.
  ASSERT_TRUE(ProcessUntil([this] { return view_.CloseCalls == 1; }));
  ASSERT_EQ(prompts_.Information.size(), 1u);
  EXPECT_NE(prompts_.Information.back().find("An error occurred within Harlune Admin\r\rThe database has no general row"),
            std::string::npos)
      << prompts_.Information.back();
  EXPECT_EQ(prompts_.LoginDialogs, 0);
}

// With LoginConfirms false the scripted login dialog is cancelled.
TEST_F(StartUpTest, ACancelledLoginClosesTheProgram) {
  prompts_.LoginConfirms = false;
  StartCore();
  EXPECT_FALSE(core_->LoggedIn);
  ASSERT_TRUE(ProcessUntil([this] { return view_.CloseCalls == 1; }));
  EXPECT_TRUE(core_->CloseCompleted());
  EXPECT_EQ(Single("SELECT COUNT(*) FROM HLJobs"), "0");  // no default job without a login
}

// The first-user dialog throws. The start-up must turn that into a message and a close rather than
// let it escape.
TEST_F(StartUpTest, AStartUpThatFailsBeforeTheLoginShowsTheErrorAndCloses) {
  prompts_.OnFirstUser = [] { throw std::runtime_error("dialog broke"); };
  StartCore();
  // Two messages: the first-run text shown before the first-user dialog, then the error built from
  // the exception.
  ASSERT_EQ(prompts_.Information.size(), 2u);
  EXPECT_EQ(prompts_.Information.back(), "An error occurred within Harlune Admin\r\rdialog broke");
  EXPECT_EQ(prompts_.LoginDialogs, 0);
  ASSERT_TRUE(ProcessUntil([this] { return view_.CloseCalls == 1; }));
}

// With an empty stored location the wizard runs, the settings dialog supplies DialogLocation, and
// the database is created there.
TEST_F(StartUpTest, NoLocationRunsTheWizardAndCreatesTheDatabaseWhereTheDialogSays) {
  // Location() already ends with a delimiter, so appending "fresh/" gives a folder location in the
  // same form.
  const std::string location = console_->Folder().Location() + "fresh/";
  std::filesystem::create_directory(console_->Folder().Path() / "fresh");
  console_->SetLocation("");
  prompts_.DialogLocation = location;
  StartCore();
  EXPECT_EQ(prompts_.Wizards, 1);
  EXPECT_EQ(prompts_.SettingsDialogs, 1);
  EXPECT_TRUE(core_->LoggedIn);
  EXPECT_TRUE(std::filesystem::exists(location + "HARLUNE.FDB"));
}

// Two cases share the test. A cancelled wizard closes without opening the settings dialog, and a
// location of only blanks counts as empty.
TEST_F(StartUpTest, ACancelledWizardOrAnEmptyLocationCloses) {
  console_->SetLocation("");
  prompts_.WizardConfirms = false;
  StartCore();
  EXPECT_EQ(prompts_.SettingsDialogs, 0);
  ASSERT_TRUE(ProcessUntil([this] { return view_.CloseCalls == 1; }));
  core_.reset();
  // CloseCalls is zeroed so that the second wait looks for a new close, not the first one.
  view_.CloseCalls = 0;

  prompts_.WizardConfirms = true;
  // Spaces and a tab only: the start shows kNoLocation and closes.
  prompts_.DialogLocation = " \t";
  StartCore();
  EXPECT_EQ(prompts_.Information.back(), std::string(core::text::kNoLocation));
  ASSERT_TRUE(ProcessUntil([this] { return view_.CloseCalls == 1; }));
}

// Reads the settings file afresh, so the result is what was last written to disk, not what a core
// holds in memory.
std::string StoredLocation() {
  model::THLAdminCB settings;
  settings.ReadSettings();
  return settings.FirebirdDBLocation;
}

// The stored folder does not exist, so connecting fails. The error is shown, the wizard is
// offered, and the stored location is kept until a wizard run replaces it.
TEST_F(StartUpTest, AFailedConnectionKeepsTheStoredLocationAndOffersTheWizardAgain) {
  const std::string missing = console_->Folder().Location() + "missing/";
  console_->SetLocation(missing);
  prompts_.WizardConfirms = false;
  StartCore();
  ASSERT_EQ(prompts_.Errors.size(), 1u);
  // The scripted prompts record each error as its caption and text joined by |.
  EXPECT_EQ(prompts_.Errors.front(),
            std::string(core::text::kConnectErrorCaption) + "|" + std::string(core::text::kConnectError));
  EXPECT_EQ(prompts_.Wizards, 1);
  EXPECT_EQ(StoredLocation(), missing);
  ASSERT_TRUE(ProcessUntil([this] { return view_.CloseCalls == 1; }));
  core_.reset();
  view_.CloseCalls = 0;

  // Following the box: the wizard creates a new database where the dialog says, and the console runs.
  const std::string fresh = console_->Folder().Location() + "fresh/";
  std::filesystem::create_directory(console_->Folder().Path() / "fresh");
  prompts_.WizardConfirms = true;
  prompts_.DialogLocation = fresh;
  StartCore();
  EXPECT_TRUE(core_->LoggedIn);
  EXPECT_EQ(StoredLocation(), fresh);
  EXPECT_TRUE(std::filesystem::exists(fresh + "HARLUNE.FDB"));
}

TEST_F(StartUpTest, ADatabaseThatAnotherProgramHasOpenIsReportedAndTheLocationStays) {
  const std::string location = console_->Folder().Location();
  // OtherProgram runs a separate process that attaches to the database and holds it. Its
  // "attached" line confirms the hold is in place before the core starts.
  OtherProgram first({"hold", location + "HARLUNE.FDB"});
  ASSERT_EQ(first.ReadLine(), "attached");
  StartCore();
  ASSERT_EQ(prompts_.Errors.size(), 1u);
  EXPECT_EQ(prompts_.Errors.front(), std::string(core::text::kConnectErrorCaption) + "|" +
                                         model::DatabaseInUseMessage(location + "HARLUNE.FDB"));
  EXPECT_EQ(prompts_.Wizards, 0);  // no road that leads to creating a database over the live one
  EXPECT_EQ(StoredLocation(), location);
  ASSERT_TRUE(ProcessUntil([this] { return view_.CloseCalls == 1; }));
}

// The stored password is altered so it no longer decrypts. The log must name the setting and never
// show the stored text.
TEST_F(StartUpTest, APasswordThatDoesNotDecryptIsLoggedByItsSettingNeverByItsValue) {
  const auto file = model::THLAdminCB::SettingsFile();
  platform::IniFile ini = platform::IniFile::Load(file);
  std::string stored = ini.ReadString("General", "FirebirdPassword", "");
  ASSERT_FALSE(stored.empty());
  // A character in the middle is whole cipher text; one near the end may be Base64 padding bits
  // that decode to the same bytes.
  char& changed = stored[stored.size() / 2];
  // Swapping between A and B changes the character whatever it was.
  changed = changed == 'A' ? 'B' : 'A';
  ini.WriteString("General", "FirebirdPassword", stored);
  ini.Save(file, 0600);
  StartCore();
  bool named = false;
  for (int i = 0; i < core_->LogList().Count(); ++i) {
    const std::string& line = core_->LogList().Line(i).Text;
    named = named || line == core::text::UnreadablePassword("FirebirdPassword");
    // No log line may contain the stored text from its sixth character on.
    EXPECT_EQ(line.find(stored.substr(5)), std::string::npos) << line;
  }
  EXPECT_TRUE(named);
}

// FormActivate fires again when the window is activated again. The start-up must run only once, so
// no second login dialog appears.
TEST_F(StartUpTest, ASecondActivationRunsNothing) {
  StartCore();
  const int logins = prompts_.LoginDialogs;
  core_->FormActivate();
  EXPECT_EQ(prompts_.LoginDialogs, logins);
}

}  // namespace
}  // namespace harlune::testing

namespace harlune::testing {
namespace {

// Reads the raw bytes, so a comparison catches any rewrite of the file, even one that writes back
// the same values.
std::string SettingsFileBytes() {
  std::ifstream in(model::THLAdminCB::SettingsFile(), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A settings file as a console left it: a layout of the user's beside the database location.
void WriteUsersLayout(const std::string& location) {
  // Reading first keeps the file's other values, and only the fields set below change.
  model::THLAdminCB settings;
  settings.ReadSettings();
  settings.FirebirdDBLocation = location;
  settings.lvJobsCWJobName = 260;
  settings.lvJobsCWAssignedTo = 90;
  settings.LastSelectedFilter = 4;
  settings.SplitDiskFreePos = 236;
  settings.FormWidth = 1280;
  settings.WriteSettings();
}

// A subclass of StartUpTest, so these tests share its fixture under a suite name of their own.
class EarlyEndTest : public StartUpTest {};

// Each case ends the start-up before the window is laid out. The settings file must then be
// unchanged byte for byte, with no layout restored or saved.
TEST_F(EarlyEndTest, AStartUpThatEndsBeforeTheWindowIsLaidOutLeavesTheSettingsFileByteForByte) {
  const std::string live = console_->Folder().Location();
  const struct {
    const char* Case;
    std::string Location;  // in the file before the start
    bool HoldDatabase;     // another program has the database open
    bool WizardConfirms;
    bool SettingsConfirms;
  } cases[] = {
      {"database in use", live, true, true, true},
      {"wizard cancelled on a first start", "", false, false, true},
      {"connection failed, wizard cancelled", live + "missing/", false, false, true},
      {"wizard confirmed, settings dialog cancelled, no location", "", false, true, false},
  };
  for (const auto& c : cases) {
    WriteUsersLayout(c.Location);
    // The snapshot is taken after the layout is written and before the helper program and the
    // start.
    const std::string before = SettingsFileBytes();
    std::unique_ptr<OtherProgram> holder;
    if (c.HoldDatabase) {
      holder = std::make_unique<OtherProgram>(std::vector<std::string>{"hold", live + "HARLUNE.FDB"});
      ASSERT_EQ(holder->ReadLine(), "attached") << c.Case;
    }
    // A fresh RecordingView starts each case with its layout counters at zero.
    view_ = RecordingView();
    prompts_.WizardConfirms = c.WizardConfirms;
    prompts_.SettingsConfirms = c.SettingsConfirms;
    // An empty DialogLocation means any settings dialog that does confirm gives no location.
    prompts_.DialogLocation = "";
    StartCore();
    // Every case ends in a close, so the test waits for CloseCompleted whichever way it got there.
    ASSERT_TRUE(ProcessUntil([this] { return core_->CloseCompleted(); })) << c.Case;
    EXPECT_FALSE(core_->LoggedIn) << c.Case;
    EXPECT_EQ(view_.LayoutRestores, 0) << c.Case;
    EXPECT_EQ(view_.LayoutSaves, 0) << c.Case;
    EXPECT_EQ(SettingsFileBytes(), before) << c.Case;
    core_.reset();
  }
}

// Once the layout has been restored it is saved at closing, with or without a login.
TEST_F(EarlyEndTest, AConsoleThatShowedItsLayoutSavesItAtClosingEvenWithoutALogin) {
  for (const bool login : {true, false}) {
    view_ = RecordingView();
    prompts_.LoginConfirms = login;
    StartCore();
    // After a login the console stays up, so the test closes it. Without one, the cancelled login
    // closes it.
    if (login) core_->Close();
    ASSERT_TRUE(ProcessUntil([this] { return core_->CloseCompleted(); })) << login;
    EXPECT_EQ(view_.LayoutRestores, 1) << login;
    EXPECT_EQ(view_.LayoutSaves, 1) << login;
    core_.reset();
  }
}

}  // namespace
}  // namespace harlune::testing
