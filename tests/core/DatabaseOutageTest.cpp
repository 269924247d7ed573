// Two consoles on one database, the master and one that is not, through a database outage: the
// connection of each ends under it (a Firebird server stopped and started again, or, on the
// embedded engine, the attachments ended from outside). Each console connects again by itself and
// shows fresh lists; the master's jobs whose answers could not be stored wait before they are sent
// again, and their lost answers make one log line and a count.

#include <gtest/gtest.h>

#include <optional>

#include "console/core/AdminTexts.h"
#include "console/core/LogList.h"
#include "tests/core/CoreFixture.h"
#include "tests/fixtures/FirebirdServer.h"
#include "tests/fixtures/TempFolder.h"

namespace harlune::testing {
namespace {

constexpr int kJobs = 3;
constexpr int kSentLineImage = 17;  // a job's "sent" line (the answer line carries its name too)

class DatabaseOutageTest : public CoreFixture {
 protected:
  void TearDown() override {
    other_.reset();
    CoreFixture::TearDown();
  }

  // Three memory jobs every 20 seconds, due at once; the master starts and sends them, then the
  // other console starts; returns once every first answer is stored.
  void StartConsoles() {
    Seed([](model::TDBInterface& db) {
      AddUserAndAgent(db);
      for (int i = 0; i < kJobs; ++i) {
        model::THLJob job;
        job.Name = "Memory 20s " + std::to_string(i);
        job.JobType = 9;
        job.Agent = kConsolePC;
        job.RunEveryDurationType = 2;
        job.RunEveryXSeconds = 20;
        db.AddJob(job);
      }
    });
    StartAgent();
    StartCore();
    ASSERT_TRUE(ProcessUntil([this] { return AllAnswered(model::kZeroDateTime); }));
    other_ = std::make_unique<core::TAdminCore>(otherPrompts_, otherView_, Options("OTHERPC"));
    other_->FormActivate();
    ASSERT_TRUE(core_->Master);
    ASSERT_FALSE(other_->Master);
  }

  // Every memory job is cached and has an answer handled after the moment.
  bool AllAnswered(model::TDateTime after) {
    int cached = 0;
    for (const model::THLJob& job : Db().JobList) {
      if (job.Name.rfind("Memory 20s", 0) != 0) continue;
      if (job.Running != 0 || job.LastRunTime <= after) return false;
      ++cached;
    }
    return cached == kJobs;
  }
  bool AllIdle() {
    for (const model::THLJob& job : Db().JobList)
      if (job.Running != 0) return false;
    return true;
  }
  int Sends() {
    int count = 0;
    for (int i = 0; i < core_->LogList().Count(); ++i) {
      const core::TLogLine& line = core_->LogList().Line(i);
      count += line.ImageIndex == kSentLineImage && line.Text.rfind("Memory 20s", 0) == 0;
    }
    return count;
  }
  int LostLines() {
    int count = 0;
    for (const std::string& text : LogTexts()) count += text.rfind("The answer of the job", 0) == 0;
    return count;
  }
  // Lets the run timer tick for a while as the test clock moves on: the console gets the
  // seconds the test gives it, each about one real second long.
  void TickFor(int seconds, double stepSeconds) {
    for (int i = 0; i < seconds; ++i) {
      now_ += stepSeconds * kSecond;
      ProcessUntil([] { return false; }, std::chrono::milliseconds(1100));
    }
  }
  void AddFreshJob() {
    Seed([](model::TDBInterface& db) {
      model::THLJob job;
      job.Name = "Fresh";
      job.JobType = 9;
      job.Agent = kConsolePC;
      job.Selected = false;
      db.AddJob(job);
    });
  }
  // One refresh tick, an error shown as the timer's slot shows it.
  static void Refresh(core::TAdminCore& console) {
    try {
      console.tmrRefreshJobsTimer();
    } catch (const std::exception& error) {
      console.ShowException(error);
    }
  }
  // One refresh tick; true when it showed no error and its job list holds the new job.
  static bool RefreshShowsFreshJob(core::TAdminCore& console, const ScriptedPrompts& prompts) {
    const std::size_t errors = prompts.Information.size();
    Refresh(console);
    return prompts.Information.size() == errors && console.Database().GetJobIdByName("Fresh") != -1;
  }

  ScriptedPrompts otherPrompts_;
  RecordingView otherView_;
  std::unique_ptr<core::TAdminCore> other_;
};

// Firebird's own server on loopback, stopped long enough for the master's answers to fail and
// for the other console to try a refresh, then started again.
TEST_F(DatabaseOutageTest, AfterTheServerComesBackBothConsolesWorkWithinOneRefresh) {
  const std::string unavailable = FirebirdServer::Unavailable();
  if (!unavailable.empty()) GTEST_SKIP() << "No Firebird server can run here: " << unavailable;
  FirebirdServer server;
  TempFolder folder("harlune-server-db");
  FirebirdServer::LetServerWrite(folder.path());
  model::THLAdminCB settings;
  settings.FirebirdHost = FirebirdServer::kHost;
  settings.FirebirdDBLocation = folder.folder();
  settings.FirebirdUsername = FirebirdServer::kUser;
  settings.FirebirdPassword = FirebirdServer::kPassword;
  settings.WriteSettings();
  console_->NewInterface()->CreateOrUpgradeDatabase(true);
  StartConsoles();

  server.Stop();
  now_ += 21 * kSecond;  // every job is due: sent, answered, and its answer cannot be stored
  ASSERT_TRUE(ProcessUntil([this] { return Sends() == 2 * kJobs && AllIdle(); }, std::chrono::seconds(60)));
  EXPECT_EQ(LostLines(), 1);
  // 50 seconds on, no job is sent again: each waits a minute after its lost answer.
  TickFor(10, 5);
  EXPECT_EQ(Sends(), 2 * kJobs);
  EXPECT_EQ(LostLines(), 1);
  // The refresh of either console fails while the server is away, and leaves its lists as they were.
  for (auto [console, prompts] : {std::pair{other_.get(), &otherPrompts_}, std::pair{core_.get(), &prompts_}}) {
    const std::size_t errors = prompts->Information.size();
    Refresh(*console);
    EXPECT_GT(prompts->Information.size(), errors);
    EXPECT_EQ(console->Database().JobList.Count(), kJobs);
    EXPECT_EQ(console->Database().AgentList.Count(), 1);
  }

  // A minute after the lost answers the master's jobs run again and their answers are stored, with
  // no refresh in between.
  server.Start();
  const model::TDateTime before = now_;
  now_ += 61 * kSecond;
  ASSERT_TRUE(ProcessUntil([&] { return AllAnswered(before); }, std::chrono::seconds(60)));
  EXPECT_EQ(Sends(), 3 * kJobs);
  EXPECT_EQ(LogCount(core::text::AnswersNotStoredAgain(kJobs - 1)), 1);
  EXPECT_EQ(LostLines(), 1);
  AddFreshJob();
  EXPECT_TRUE(RefreshShowsFreshJob(*other_, otherPrompts_));
  EXPECT_TRUE(RefreshShowsFreshJob(*core_, prompts_));
}

// The embedded engine: another attachment ends both consoles' attachments, as a server that goes
// away ends them. The operation that meets the ended attachment fails; the next one connects again.
TEST_F(DatabaseOutageTest, AnAttachmentEndedFromOutsideIsReplacedByTheNextOperation) {
  StartConsoles();
  {
    RawDatabase raw(console_->Params());
    raw.Exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
  }
  AddFreshJob();
  // The other console meets the ended attachment at its first refresh; the second one works.
  Refresh(*other_);
  EXPECT_TRUE(RefreshShowsFreshJob(*other_, otherPrompts_));
  // The master's first answer meets it: its result row is lost, the others are stored.
  const model::TDateTime before = now_;
  now_ += 21 * kSecond;
  ASSERT_TRUE(ProcessUntil([&] { return Sends() == 2 * kJobs && AllIdle(); }));
  EXPECT_EQ(LostLines(), 1);
  EXPECT_TRUE(AllAnswered(before));
  EXPECT_EQ(Single("SELECT COUNT(*) FROM HLResults"), std::to_string(2 * kJobs - 1));
  EXPECT_TRUE(RefreshShowsFreshJob(*core_, prompts_));
}

}  // namespace
}  // namespace harlune::testing
