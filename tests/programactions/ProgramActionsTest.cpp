// The main window's program actions on the real window over a real database: settings, database
// upgrade, about box, help and follow-us addresses, refresh, the console PCs, and where the
// follow-us buttons and the actions' images are.
#include <QApplication>
#include <QDesktopServices>
#include <QLayout>
#include <QMenu>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "console/core/AdminTexts.h"
#include "console/ui/AboutDialog.h"
#include "console/ui/BuildAddresses.h"
#include "console/ui/MessageBoxes.h"
#include "tests/mainwindow/MainWindowFixture.h"

namespace harlune::testing {
namespace {

using A = core::TMainAction;

// The exact text the Add console PC action is expected to show in its box; the test compares the
// shown text with it character for character, so a change to that wording in the window has to be
// made here too.
constexpr const char* kAddAdminPCsText = "You don't need to manually Add AdminPCs, as they will be added automatically";

// Reads the file as raw bytes into one string, so that two reads can be compared byte for byte;
// the settings test uses it to prove that Cancel left the file untouched, and not only its values.
std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the real main window over the fixture's database with two extra console PC rows, OTHERPC
// and SECONDPC. The window's confirm and inform boxes, its address opener and its console PC
// dialog are replaced with recorders, so each test can script the answers and then check what was
// shown, opened or stored.
class ProgramActionsTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    {
      // The rows go in through a separate connection before StartWindow, so the window's first
      // load already lists both console PCs; the block ends that connection before the window
      // opens its own.
      RawDatabase raw(console_->Params());
      for (const char* row : {"insert into HLAdminPCs (CanReadWrite,IsMaster,PCName) values ('T','T','OTHERPC')",
                              "insert into HLAdminPCs (CanReadWrite,IsMaster,PCName) values ('F','F','SECONDPC')"})
        raw.Exec(row);
    }
    StartWindow();
    // The window's own about box stays; the boxes, the browser and the console PC dialog are scripted.
    ui::TMainActionDialogs dialogs = Window().ActionDialogsInUse();
    // Confirm answers with whatever the scripted boxes were given by AnswerNext, and the caption
    // and text are kept for the Shown() checks.
    dialogs.Confirm = [this](const std::string& caption, const std::string& text) {
      return boxes_.Question(caption, text);
    };
    // Inform is sent to the scripted boxes instead of a real dialog, so no test waits on a user.
    dialogs.Inform = [this](const std::string& caption, const std::string& text) { boxes_.Error(caption, text); };
    // Addresses are recorded as strings and nothing is launched, so tests compare them with the
    // expected text exactly.
    dialogs.OpenUrl = [this](const QUrl& url) { opened_.push_back(url.toString().toStdString()); };
    // Records the name it was handed, then overwrites the entry as a user would (RENAMEDPC,
    // master, read-write) and returns pcDialogConfirms_. The object is changed on Cancel as well,
    // so the edit test proves that the window itself discards the entries.
    dialogs.AdminPCDialog = [this](model::THLAdminPC& pc) {
      pcsShown_.push_back(pc.PCName);
      pc.PCName = "RENAMEDPC";
      pc.IsMaster = true;
      pc.CanReadWrite = true;
      return pcDialogConfirms_;
    };
    // The whole set is installed at once; the about box taken from ActionDialogsInUse stays the
    // window's own.
    Window().SetActionDialogs(std::move(dialogs));
  }

  // The window's QAction for one main action.
  QAction* Action(A action) { return Window().Actions().Action(action); }

  // Enabling is recomputed first, because the actions follow the current page and selection. The
  // assertion stops the test on a disabled action, since trigger() on a disabled QAction does
  // nothing and the later checks would then fail for the wrong reason.
  void Run(A action) {
    Window().UpdateActionEnabling();
    ASSERT_TRUE(Action(action)->isEnabled());
    Action(action)->trigger();
  }

  // Searches the window's cached list, not the stored table, so the result shows what the window
  // has loaded; the first entry with that name wins, and kNoSelection means none has it.
  int32_t AdminPCId(const std::string& name) {
    for (int32_t i = 0; i < Db().AdminPCList.Count(); ++i)
      if (Db().AdminPCList.GetItem(i).PCName == name) return Db().AdminPCList.GetItem(i).Id;
    return core::kNoSelection;
  }

  // The stored rows of a table, read on a connection of the test's own.
  std::vector<std::vector<std::string>> StoredRows(const std::string& sql) {
    // A separate connection sees only what the window has committed, so the checks prove that data
    // was stored and not merely cached.
    RawDatabase raw(console_->Params());
    return raw.Rows(sql);
  }

  // The buttons of the ribbon pane with that caption; empty when there is no such pane.
  std::vector<QToolButton*> PaneButtons(const QString& caption) {
    // The first pane with a matching caption wins. Its buttons come in the order findChildren
    // returns them, which the follow-us test relies on for Facebook before Twitter.
    for (auto* pane : Window().Ribbon()->findChildren<ui::TRibbonPane*>()) {
      if (pane->Caption() != caption) continue;
      std::vector<QToolButton*> buttons;
      for (auto* button : pane->findChildren<QToolButton*>()) buttons.push_back(button);
      return buttons;
    }
    return {};
  }

  // The scripted answers and the record of every box shown through Confirm and Inform.
  ui::TScriptedMessageBoxes boxes_;
  // Every address handed to the window's opener, in the order it was opened.
  std::vector<std::string> opened_;
  // The name of the console PC handed to the dialog, one per call.
  std::vector<std::string> pcsShown_;
  // What the scripted console PC dialog returns: true stands for OK, false for Cancel.
  bool pcDialogConfirms_ = true;
};

// Cancel runs first, then OK. Before each, a second THLAdminCB rewrites the settings file with a
// different SMTP server. The window must reread the file before showing its dialog, so the core
// holds that server. OK must save the dialog's location while keeping the rewritten server, and
// Cancel keeps the original location.
TEST_F(ProgramActionsTest, SettingsReadsTheFileFirstAndWritesItOnlyOnOK) {
  const std::string location = console_->Folder().Location();
  const struct {
    bool Confirms;
    std::string ExpectedLocation;
  } cases[] = {{false, location}, {true, "/elsewhere/"}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.Confirms ? "OK" : "Cancel");
    // Another program changed the file since the start-up read it.
    model::THLAdminCB other;
    other.ReadSettings();
    other.SMTPServer = row.Confirms ? "mail.ok.test" : "mail.cancel.test";
    other.WriteSettings();
    // Snapshot of the file's bytes after the other program's write, for the Cancel comparison
    // below.
    const std::string before = FileText(model::THLAdminCB::SettingsFile());
    prompts_.DialogLocation = "/elsewhere/";
    prompts_.SettingsConfirms = row.Confirms;
    prompts_.SettingsDialogCalls.clear();

    Run(A::Settings);

    ASSERT_EQ(prompts_.SettingsDialogCalls.size(), 1u);
    EXPECT_FALSE(prompts_.SettingsDialogCalls[0].FirstStart);
    EXPECT_FALSE(prompts_.SettingsDialogCalls[0].CreateNew);
    EXPECT_EQ(prompts_.SettingsDialogCalls[0].LocationShown, location);
    EXPECT_EQ(Core().Settings->SMTPServer, other.SMTPServer) << "the dialog shows what the file holds";
    if (!row.Confirms) {
      EXPECT_EQ(FileText(model::THLAdminCB::SettingsFile()), before) << "Cancel writes nothing";
    }
    model::THLAdminCB stored;
    stored.ReadSettings();
    EXPECT_EQ(stored.FirebirdDBLocation, row.ExpectedLocation);
    EXPECT_EQ(stored.SMTPServer, other.SMTPServer);
  }
  EXPECT_TRUE(prompts_.Errors.empty());
}

// Drops the column added at 27 and sets the stored version to 26. The first answer, No, must leave
// version 26; the second, Yes, must reach 27 and bring the column back, while the job rows
// survive.
TEST_F(ProgramActionsTest, UpgradeDatabaseAsksAndOnYesUpgradesTheConsolesDatabase) {
  // The database as version 26 left it.
  {
    RawDatabase raw(console_->Params());
    raw.Exec("ALTER TABLE HLJobs DROP RunEveryXSeconds");
  }
  Db().SetDBaseVersion(26);

  boxes_.AnswerNext(false);
  Run(A::UpgradeDatabase);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].Caption, "Upgrade database");
  EXPECT_EQ(boxes_.Shown()[0].Text, "Are you sure. Update the database structure?");
  EXPECT_EQ(Db().GetDBaseVersion(), 26) << "No does nothing";

  boxes_.AnswerNext(true);
  Run(A::UpgradeDatabase);
  EXPECT_TRUE(prompts_.Errors.empty()) << (prompts_.Errors.empty() ? "" : prompts_.Errors[0]);
  EXPECT_EQ(Db().GetDBaseVersion(), 27);
  // Firebird keeps unquoted names upper case in its catalogue, hence 'HLJOBS' and
  // 'RUNEVERYXSECONDS'; a count of 1 means the column exists exactly once.
  EXPECT_EQ(StoredRows("select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'HLJOBS' and "
                       "RDB$FIELD_NAME = 'RUNEVERYXSECONDS'"),
            (std::vector<std::vector<std::string>>{{"1"}}));
  // Upgraded in place, not created anew: the stored jobs are still there.
  EXPECT_EQ(StoredRows("select count(*) from HLJobs"), (std::vector<std::vector<std::string>>{{"4"}}));
}

// The about box is modal, so its checks are queued with singleShot(0) and run inside its event
// loop once it is open. They read the labels, click the e-mail label and accept the box so that
// Run can return. If some other modal is open, it is closed so that the test cannot hang.
TEST_F(ProgramActionsTest, AboutShowsTheProductVersionAndTheBuildsAddresses) {
  std::map<std::string, std::string> shown;
  QTimer::singleShot(0, &Window(), [&] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* box = qobject_cast<ui::TfrmGSAbout*>(modal);
    if (box == nullptr) {
      ADD_FAILURE() << "the about box is not open";
      if (modal != nullptr) modal->close();
      return;
    }
    for (const char* name :
         {"lblProduct", "lblSoftwareVersion", "lblSoftwareWebsite", "lblSoftwareEmail", "lblCopyright"})
      shown[name] = box->findChild<QLabel*>(QString::fromLatin1(name))->text().toStdString();
    // The click must go through the window's scripted OpenUrl, which the last check sees as a
    // single mailto address.
    QTest::mouseClick(box->findChild<ui::TClickableLabel*>(QStringLiteral("lblSoftwareEmail")), Qt::LeftButton);
    box->accept();
  });
  Run(A::About);
  EXPECT_EQ(shown, (std::map<std::string, std::string>{{"lblProduct", "Harlune Admin"},
                                                        {"lblSoftwareVersion", "2.0.1"},
                                                        {"lblSoftwareWebsite", ui::WebsiteUrl},
                                                        {"lblSoftwareEmail", ui::ContactEmail},
                                                        {"lblCopyright", ui::CopyrightLine}}));
  EXPECT_EQ(opened_, std::vector<std::string>{std::string("mailto:") + ui::ContactEmail})
      << "the box's links open through the window's opener";
}

TEST_F(ProgramActionsTest, HelpAndFollowUsOpenTheirAddresses) {
  std::string helpBase = ui::HelpBaseUrl;
  // A slash is added only when the base lacks one, so a base ending in "/docs" and one ending in
  // "/docs/" both give ".../docs/html/help.html".
  if (helpBase.back() != '/') helpBase += '/';
  const struct {
    A Action;
    std::string Address;
  } cases[] = {{A::Help, helpBase + "html/help.html"},
               {A::FollowOnFacebook, ui::FacebookUrl},
               {A::FollowOnTwitter, ui::TwitterUrl}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.Address);
    opened_.clear();
    Run(row.Action);
    EXPECT_EQ(opened_, std::vector<std::string>{row.Address});
  }
  // Two equal constants would let the table pass even if the two follow-us actions were swapped.
  EXPECT_NE(std::string(ui::FacebookUrl), ui::TwitterUrl);
}

// The follow-us pane must hold exactly the Facebook and Twitter buttons, in that order, showing
// only a real icon. It must sit on the HELP page and come before the Help pane in the layout, and
// the Help pane's single button has no drop-down menu.
TEST_F(ProgramActionsTest, FollowUsButtonsStandImageOnlyInTheHelpTabBeforeHelp) {
  const std::vector<QToolButton*> followUs = PaneButtons("Follow us...");
  ASSERT_EQ(followUs.size(), 2u);
  EXPECT_EQ(followUs[0]->defaultAction(), Action(A::FollowOnFacebook));
  EXPECT_EQ(followUs[1]->defaultAction(), Action(A::FollowOnTwitter));
  for (QToolButton* button : followUs) {
    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_FALSE(button->icon().isNull());
  }
  // Both panes are on the HELP tab, "Follow us..." first.
  QWidget* page = followUs[0]->parentWidget()->parentWidget();
  auto* pages = qobject_cast<QStackedWidget*>(page->parentWidget());
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(pages->indexOf(page), core::TabHelp);
  EXPECT_EQ(Window().Ribbon()->TabCaption(core::TabHelp), "HELP");
  const std::vector<QToolButton*> help = PaneButtons("Help");
  ASSERT_EQ(help.size(), 1u);
  QWidget* helpPane = help[0]->parentWidget();
  EXPECT_EQ(helpPane->parentWidget(), page);
  // The layout, not the order of creation, decides what is drawn first, so the order is checked in
  // the page's layout.
  EXPECT_LT(page->layout()->indexOf(followUs[0]->parentWidget()), page->layout()->indexOf(helpPane));

  // About and the follow-us items are in the main menu's "Help"; the button only opens the help.
  EXPECT_EQ(help[0]->menu(), nullptr);
}

TEST_F(ProgramActionsTest, EveryActionAndRibbonButtonHasAnImageAndNoShortcut) {
  // Covers the enumerators from 0 up to FollowOnTwitter, which the loop treats as the last main
  // action.
  for (int i = 0; i <= static_cast<int>(A::FollowOnTwitter); ++i) {
    QAction* action = Action(static_cast<A>(i));
    SCOPED_TRACE(action->text().toStdString());
    EXPECT_FALSE(action->icon().isNull());
    // A QIcon can be non-null yet give no image at a size, so a 16-pixel pixmap is required as
    // well.
    EXPECT_FALSE(action->icon().pixmap(16, 16).isNull());
    EXPECT_TRUE(action->shortcuts().isEmpty());
  }
  for (auto* pane : Window().Ribbon()->findChildren<ui::TRibbonPane*>()) {
    // Panes are looked up again by caption, so when two panes share a caption, the first one's
    // buttons are checked twice.
    for (QToolButton* button : PaneButtons(pane->Caption())) {
      SCOPED_TRACE(button->text().toStdString());
      EXPECT_FALSE(button->icon().isNull());
    }
  }
  // Images that tell actions on the same thing apart.
  EXPECT_NE(Action(A::AddJob)->icon().pixmap(32, 32).toImage(), Action(A::DeleteJob)->icon().pixmap(32, 32).toImage());
  EXPECT_NE(Action(A::FollowOnFacebook)->icon().pixmap(32, 32).toImage(),
            Action(A::FollowOnTwitter)->icon().pixmap(32, 32).toImage());
}

// A job, an agent and an alarm are added through a separate interface behind the window's back.
// Before Refresh the window must not know the job and its refresh timer must be off. Afterwards
// the lists, both list views and the timer must all be updated.
TEST_F(ProgramActionsTest, RefreshReloadsTheListsAndSwitchesTheRefreshTimerOnAgain) {
  {
    // The interface lives only in this block, so its connection ends before the window refreshes.
    auto db = console_->NewInterface();
    db->Connect();
    model::THLJob job;
    job.Name = "Disk D";
    job.JobType = 6;
    job.Agent = "CONSOLEPC";
    db->AddJob(job);
    model::THLAgent agent;
    agent.AgentName = "NEWPC";
    agent.KnownAs = "NEWPC";
    db->AddAgent(agent);
    model::THLAlarm alarm;
    // The alarm is tied to a job that already exists, so it belongs to a listed job.
    alarm.JobId = JobId("Ping Router");
    alarm.Info = "No answer";
    db->AddAlarm(alarm);
  }
  ASSERT_EQ(JobId("Disk D"), core::kNoSelection);
  ASSERT_FALSE(Core().tmrRefreshJobs.isActive());

  Run(A::RefreshJobs);

  EXPECT_NE(JobId("Disk D"), core::kNoSelection);
  // Each count is 2: the row the fixture already held plus the one added above.
  EXPECT_EQ(Db().AgentList.Count(), 2);
  EXPECT_EQ(Window().AgentListView()->topLevelItemCount(), 2);
  EXPECT_EQ(Db().AlarmList.Count(), 2);
  EXPECT_EQ(Window().AlarmListView()->topLevelItemCount(), 2);
  EXPECT_TRUE(Core().tmrRefreshJobs.isActive());
  EXPECT_TRUE(prompts_.Errors.empty());
}

// Run on the console PC page, since the actions follow the page. The action must only show the
// explanation, and the stored rows stay at the two from SetUp.
TEST_F(ProgramActionsTest, AddConsolePCOnlyExplains) {
  Window().ShowPageMode(core::PageAdminPCs);
  Run(A::AddAdminPC);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].Text, kAddAdminPCsText);
  EXPECT_EQ(StoredRows("select count(*) from HLAdminPCs"), (std::vector<std::vector<std::string>>{{"2"}}));
}

TEST_F(ProgramActionsTest, EditConsolePCStoresTheEntriesOnOKOnly) {
  Window().ShowPageMode(core::PageAdminPCs);
  const int32_t id = AdminPCId("SECONDPC");
  ASSERT_NE(id, core::kNoSelection);
  // The Id comes from the cache, and reading by Id lets the same query find the row after the
  // rename.
  const std::string read = "select PCName,IsMaster,CanReadWrite from HLAdminPCs where Id = " + std::to_string(id);
  const struct {
    bool Confirms;
    std::vector<std::string> Stored;
    const char* Cached;
  } cases[] = {{false, {"SECONDPC", "F", "F"}, "SECONDPC"}, {true, {"RENAMEDPC", "T", "T"}, "RENAMEDPC"}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.Confirms ? "OK" : "Cancel");
    pcDialogConfirms_ = row.Confirms;
    pcsShown_.clear();
    // Edit acts on SelectedAdminPCId, so it is set again before each round.
    Core().SelectedAdminPCId = id;
    Run(A::EditAdminPC);
    // Both rounds hand over SECONDPC: Cancel stored nothing, so the OK round still starts from the
    // original row.
    EXPECT_EQ(pcsShown_, std::vector<std::string>{"SECONDPC"}) << "the dialog gets the stored console PC";
    EXPECT_EQ(StoredRows(read), std::vector<std::vector<std::string>>{row.Stored});
    // After Cancel the cache still maps SECONDPC to the Id; after OK, only a reload makes
    // RENAMEDPC map to it.
    EXPECT_EQ(AdminPCId(row.Cached), id) << "the console PC list is reloaded after OK";
  }
  // The other console PC must be untouched by either round.
  EXPECT_EQ(StoredRows("select PCName from HLAdminPCs where PCName = 'OTHERPC'").size(), 1u);
  EXPECT_TRUE(prompts_.Errors.empty());
}

// Delete console PC and delete agent are each run on their own page with an entry selected. Both
// must leave the stored rows and cached counts as they were, show no box, open nothing and report
// no error.
TEST_F(ProgramActionsTest, DeleteConsolePCAndDeleteAgentChangeNothing) {
  const std::string pcs = "select Id,PCName,IsMaster,CanReadWrite from HLAdminPCs order by Id";
  const std::string agents = "select Id,Deleted,AgentName,KnownAs from HLAgents order by Id";
  // Whole rows, including Deleted, are compared, so a change to a deletion flag would show as
  // well.
  const auto pcsBefore = StoredRows(pcs);
  const auto agentsBefore = StoredRows(agents);

  Window().ShowPageMode(core::PageAdminPCs);
  Core().SelectedAdminPCId = AdminPCId("SECONDPC");
  Run(A::DeleteAdminPC);
  Window().ShowPageMode(core::PageAgents);
  Window().AgentListView()->setCurrentItem(Window().AgentListView()->topLevelItem(0));  // the actions follow the highlight
  Run(A::DeleteAgent);

  EXPECT_EQ(StoredRows(pcs), pcsBefore);
  EXPECT_EQ(StoredRows(agents), agentsBefore);
  // 2 is the number of console PCs added in SetUp, and 1 is the fixture's single agent.
  EXPECT_EQ(Db().AdminPCList.Count(), 2);
  EXPECT_EQ(Db().AgentList.Count(), 1);
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_TRUE(opened_.empty());
  EXPECT_TRUE(prompts_.Errors.empty());
}

// Takes the addresses of one scheme in place of a browser.
class BrowserStandIn : public QObject {
  Q_OBJECT

 public:
  // Every address passed to Open, in the order it arrived.
  std::vector<std::string> Opened;

 public slots:
  // A slot, so that QDesktopServices::setUrlHandler can call it by name for each address of the
  // registered scheme.
  void Open(const QUrl& url) { Opened.push_back(url.toString().toStdString()); }
};

// With the window's own opener: an address that no browser took is named in a box of the
// console's prompts; one a browser took shows nothing. (The offscreen platform has no browser.)
TEST_F(MainWindowFixture, FollowUsWithoutABrowserNamesTheAddressThatCouldNotBeOpened) {
  // The plain fixture is used here, so the window keeps its own opener rather than the scripted
  // one.
  StartWindow();
  QAction* facebook = Window().Actions().Action(A::FollowOnFacebook);
  // A handler is registered per scheme, so the scheme is taken from the Facebook address; it is
  // registered only for the second round.
  const QString scheme = QUrl(QString::fromUtf8(ui::FacebookUrl)).scheme();
  BrowserStandIn browser;
  for (const bool browserInstalled : {false, true}) {
    if (browserInstalled) QDesktopServices::setUrlHandler(scheme, &browser, "Open");
    prompts_.Errors.clear();
    facebook->trigger();
    if (browserInstalled) {
      EXPECT_TRUE(prompts_.Errors.empty());
      EXPECT_EQ(browser.Opened, std::vector<std::string>{ui::FacebookUrl});
    } else {
      ASSERT_EQ(prompts_.Errors.size(), 1u);
      // The fixture records an error as caption and text joined by "|".
      EXPECT_EQ(prompts_.Errors.front(), std::string(core::text::kOpenAddressCaption) + "|" +
                                             core::text::UnableToOpenAddress(ui::FacebookUrl));
    }
  }
  // The handler is process-wide, so it is removed again and later tests open addresses the default
  // way.
  QDesktopServices::unsetUrlHandler(scheme);
}

}  // namespace
}  // namespace harlune::testing

#include "ProgramActionsTest.moc"
