#pragma once
// The charts of jobs with many results in the real main window: the time from selecting a job to
// its chart being drawn, and the longest stall of the main thread while charts are drawn again
// and again (after answers and refresh ticks). Each figure is measured beside its floor in
// alternating rounds: a bare read of the same rows by a separate small process (on a copy of the
// database, since an embedded database file opens in one process only), and the gaps of an idle
// event loop in a separate process.

#include <cstdint>

namespace harlune::ui {
class TfrmMain;
}

namespace harlune::bench {

class RawClient;

// count results of the job in one statement, evenly spread over the last 29 days, newest now;
// every 97th ping fails, every 997th disk answer reports a nearly full disk.
void BulkResults(RawClient& raw, int32_t jobId, int32_t type, int count);
// Runs the event loop until the window has drawn the charts it asked for.
void WaitForCharts(ui::TfrmMain& window);

// mainwindow_bench --charts
int RunChartBench(const char* program);
// mainwindow_bench --read-floor DATABASE JOB DAYS: prints the milliseconds of one bare read.
int RunReadFloor(const char* database, int jobId, int days);
// mainwindow_bench --idle-floor MILLISECONDS: prints the longest gap of an idle event loop in ms.
int RunIdleFloor(int milliseconds);

}  // namespace harlune::bench
