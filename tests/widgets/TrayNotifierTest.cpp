// The alarm balloon: its lines as the desktop shows them, and the log line it becomes where the
// desktop has no tray (as on the offscreen platform).
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include "console/core/LogList.h"
#include "console/model/HLAdminCB.h"
#include "console/ui/MainWindowTray.h"

namespace harlune::ui {
namespace {

TEST(TrayNotifier, BalloonLinesBreakAfterEachJobName) {
  EXPECT_EQ(BalloonDisplayText(QStringLiteral("Ping Router\rCheck Space on My C Drive\r")),
            QStringLiteral("Ping Router\nCheck Space on My C Drive\n"));
  EXPECT_EQ(BalloonDisplayText(QString()), QString());
}

TEST(TrayNotifier, WithoutATrayTheBalloonBecomesALogLine) {
  if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "this desktop has a tray";
  model::THLAdminCB settings;
  core::TLogList log(settings, model::TDateTimeTextContext::System());
  TSystemTrayNotifier tray(QIcon(), log);
  tray.ShowWarningBalloon(QStringLiteral("Harlune - 2 Alarm(s)"), QStringLiteral("Ping Router\rFile Check\r"));
  ASSERT_EQ(log.Count(), 1);
  EXPECT_EQ(log.Newest().Text, "Harlune - 2 Alarm(s): Ping Router, File Check");
  EXPECT_EQ(log.Newest().ImageIndex, core::GeneralLineImage(1));
}

}  // namespace
}  // namespace harlune::ui
