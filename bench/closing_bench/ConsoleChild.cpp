/*
 * Runs the console's main window as a child process that is driven over standard input and output.
 * A 10 ms timer prints READY once the core reports a login. A readable standard input starts the
 * stall meter and closes the window. When the event loop returns, the longest stall is printed.
 * StallMeter ticks every 5 ms and keeps the widest gap between ticks, and it only starts at the
 * close request, so setup and login never count. The window lives in an inner scope, and the error
 * handler that refers to it is cleared before that scope ends.
 */
#include "bench/closing_bench/ConsoleChild.h"

#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "bench/BenchSupport.h"
#include "console/ui/AdminApplication.h"
#include "console/ui/MainWindow.h"
#include "tests/fixtures/AdminCoreDoubles.h"

namespace harlune::bench {

namespace {

// The longest gap between two turns of the main thread's event loop from Start on.
class StallMeter {
 public:
  StallMeter() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const auto now = Clock::now();
      // A tick held up by a 200 ms block records a gap of about 205 ms; ticks that arrive on time
      // keep longest_ near 5 ms.
      longest_ = std::max(longest_, now - last_);
      last_ = now;
    });
  }
  void Start() {
    // A second close request keeps the first start time rather than resetting the gap.
    if (timer_.isActive()) return;
    last_ = Clock::now();
    timer_.start();
  }
  // Counts the time since the last turn too: the thread may not have turned round since.
  double LongestMs() const {
    // Gives 0 when Start never ran, so a run without a close request reports no stall.
    return timer_.isActive() ? Ms(std::max(longest_, Clock::now() - last_)) : 0.0;
  }

 private:
  QTimer timer_;
  Clock::time_point last_;
  Clock::duration longest_{};
};

}  // namespace

int RunConsoleChild(int argc, char** argv, const std::string& plainPort) {
  ui::TAdminApplication app(argc, argv);
  testing::ScriptedPrompts prompts;
  core::TAdminCoreOptions options;
  options.ThisComputerName = "BENCHPC";
  options.AgentPort = "1";
  options.ListenerAddress = "127.0.0.1";
  options.ListenerPort = "0";
  options.Smtp.plainPort = plainPort;
  int exitCode = 0;
  StallMeter stalls;
  {
    ui::TfrmMain window(prompts, std::move(options));
    app.SetErrorHandler([&window](const std::exception& error) { window.Core().ShowException(error); });
    QTimer ready;
    ready.setInterval(10);
    QObject::connect(&ready, &QTimer::timeout, [&] {
      // Polled because the login finishes at some point after show; the timer stops itself, so
      // READY is printed once.
      if (!window.Core().LoggedIn) return;
      ready.stop();
      std::printf("READY\n");
      std::fflush(stdout);
    });
    ready.start();
    QSocketNotifier closeRequest(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&closeRequest, &QSocketNotifier::activated, [&] {
      char line[64];
      // A read of zero or less means end of input or an error, which would leave the descriptor
      // readable on every turn, so the notifier is switched off; the close still goes ahead.
      if (::read(STDIN_FILENO, line, sizeof line) <= 0) closeRequest.setEnabled(false);
      stalls.Start();
      window.close();
    });
    window.show();
    exitCode = QApplication::exec();
    // Printed after exec returns, so it covers the close request up to the loop's exit.
    std::printf("STALL %.0f\n", stalls.LongestMs());
    std::fflush(stdout);
    // Cleared while the window still exists, because the handler holds a reference to it.
    app.SetErrorHandler({});
  }
  return exitCode;
}

}  // namespace harlune::bench
