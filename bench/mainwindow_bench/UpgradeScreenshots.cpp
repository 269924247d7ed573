/*
 * Builds a database in the oldest console's format with 100,000 results in a scratch folder of its
 * own, opens the main window on it and runs the first activation by hand. It then saves a picture
 * of the whole screen while the start-up's upgrade thread works, and one of the window once the
 * start-up has logged in. The printed line shows whether the upgrade was under way both before and
 * after the first picture, since the upgrade can end while the picture is taken.
 */
#include "bench/mainwindow_bench/UpgradeScreenshots.h"

#include <QTest>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "bench/BenchSupport.h"
#include "bench/db_bench/OlderDatabase.h"
#include "console/ui/MainWindow.h"
#include "tests/fixtures/AdminCoreDoubles.h"

namespace harlune::bench {

void SaveUpgradeScreenshots(const TPictureFolder& pictures) {
  ScratchFolder folder("harlune-upgrade-screenshots");
  MakeVersion0Database(PrepareEmbeddedConsole(folder), 100'000);
  testing::ScriptedPrompts prompts;
  core::TAdminCoreOptions options;
  options.ThisComputerName = "OTHERPC";
  options.AgentPort = "1";
  options.ListenerAddress = "127.0.0.1";
  options.ListenerPort = "0";
  auto window = std::make_unique<ui::TfrmMain>(prompts, std::move(options));
  window->resize(1280, 860);
  window->show();
  // What the first activation runs: the start-up hands the upgrade to its thread and returns.
  window->Core().FormActivate();
  if (!QTest::qWaitForWindowExposed(window.get())) throw std::runtime_error("the window was not shown");
  const bool underwayBefore = window->Core().DatabaseUpgradeUnderway();
  pictures.SaveScreen(QStringLiteral("database-upgrade-under-way"));  // the display's own pixels
  std::printf("database upgrade picture: upgrade under way before and after it: %s, %s\n",
              underwayBefore ? "yes" : "no", window->Core().DatabaseUpgradeUnderway() ? "yes" : "no");
  // 6,000 waits of 10 ms give the upgrade and the login about 60 seconds before the bench gives
  // up.
  for (int i = 0; i < 6000 && !window->Core().LoggedIn; ++i) QTest::qWait(10);
  if (!window->Core().LoggedIn) throw std::runtime_error("the start-up did not log in after the upgrade");
  window->Core().tmrRefreshJobs.stop();
  pictures.Save(*window, QStringLiteral("database-upgrade-done"));
}

}  // namespace harlune::bench
