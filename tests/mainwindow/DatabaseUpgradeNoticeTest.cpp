// The main window while the start-up upgrades an older database: painted, covered by a notice that
// says so, and offering only what needs no database, until the upgrade has ended.

#include <QAction>
#include <QTest>

#include "console/core/AdminTexts.h"
#include "tests/mainwindow/MainWindowFixture.h"

namespace harlune::testing {
namespace {

using A = core::TMainAction;

class DatabaseUpgradeNoticeTest : public MainWindowFixture {};

TEST_F(DatabaseUpgradeNoticeTest, CoversThePanesWhileTheStartUpUpgradesAndGoesWhenItHasEnded) {
  // The seeded database as an older console left it: one step before the current version.
  RawDatabase(console_->Params()).Exec("UPDATE HLGeneral SET DBaseVersion = 26 WHERE Id = 1");
  core::TAdminCoreOptions options;
  options.ThisComputerName = "OTHERPC";
  options.ListenerAddress = "127.0.0.1";
  options.ListenerPort = "0";
  window_ = std::make_unique<ui::TfrmMain>(prompts_, std::move(options));
  window_->show();
  // The start-up's first part, as the first activation runs it: it hands the upgrade to its
  // thread and returns to the event loop, whose next turn can only then end the upgrade.
  Core().FormActivate();
  ASSERT_TRUE(Core().DatabaseUpgradeUnderway());
  QLabel* notice = Window().DatabaseUpgradeNotice();
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisible());
  EXPECT_EQ(notice->text().toStdString(), std::string(core::text::kUpgradingDatabase));
  EXPECT_EQ(notice->geometry(), Window().centralWidget()->geometry());
  EXPECT_FALSE(Window().centralWidget()->isEnabled());
  for (A action : {A::Settings, A::UpgradeDatabase, A::AddFilter, A::RefreshJobs, A::AddAgent})
    EXPECT_FALSE(Window().Actions().Action(action)->isEnabled()) << static_cast<int>(action);
  EXPECT_TRUE(Window().Actions().Action(A::FileExit)->isEnabled());

  for (int i = 0; i < 2000 && !Core().LoggedIn; ++i) QTest::qWait(10);
  ASSERT_TRUE(Core().LoggedIn);
  Core().tmrRefreshJobs.stop();
  EXPECT_EQ(Window().DatabaseUpgradeNotice(), nullptr);
  EXPECT_TRUE(Window().centralWidget()->isEnabled());
  EXPECT_TRUE(Window().Actions().Action(A::Settings)->isEnabled());
  EXPECT_EQ(Core().Database().GetDBaseVersion(), 27);
}

}  // namespace
}  // namespace harlune::testing
