/*
 * Two ways to run the console under load behind TLoadedConsole. TCoreConsole drives the console
 * core with TChartingView, a recording view that passes each selection and stored result to a
 * chart loader made on first use, with its own database connection, and keeps the loader's last
 * failure text for Failure(). TWindowConsole drives the real main window. Both constructors return
 * only after the start-up, and raise unless the console is the master; both Close methods pump
 * events until the core reports its close complete. ProcessUntil is their shared wait.
 */
#include "bench/memory_bench/LoadedConsole.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "console/core/ResultChartLoader.h"
#include "console/ui/MainWindow.h"
#include "tests/fixtures/AdminCoreDoubles.h"
#include "tests/fixtures/WaitForEvents.h"

namespace harlune::bench {

namespace {

constexpr int kPlotWidth = 800;

// Checks done() between event pumps of 20 ms each, and raises once the limit has passed with
// done() still false.
void ProcessUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) throw std::runtime_error("the console did not get there in time");
    harlune::testing::WaitForEvents(std::chrono::milliseconds(20));
  }
}

// What the window does with answers, without widgets: the selected job's charts are drawn
// through the chart loader at its selection and after each of its answers.
class TChartingView : public testing::RecordingView {
 public:
  core::TAdminCore* Core = nullptr;
  std::string ChartFailure;

  void AddJobsToListView(const model::THLJob&) override {}  // nothing kept per answer
  void ResultStored(const model::THLResult& result) override { Loader().ResultStored(result); }
  void SelectJob(int32_t jobId) override { DrawResultsGraphs(jobId); }
  void DrawResultsGraphs(int32_t jobId) override {
    // A job with no chart request is skipped; otherwise Today is set to the start of the current
    // day and the width to 800 before the request is queued.
    std::optional<core::TChartRequest> request = Core->ChartRequestFor(jobId);
    if (!request) return;
    request->Today = std::floor(model::Now());
    request->PlotWidth = kPlotWidth;
    Loader().Request(std::move(*request));
  }
  void EndCharts() { ChartLoader.reset(); }

 private:
  core::TResultChartLoader& Loader() {
    // The factory gives the loader a connection of its own, the drawing callback drops each plan,
    // and the failure callback keeps the message that Failure() returns.
    if (!ChartLoader) {
      ChartLoader = std::make_unique<core::TResultChartLoader>(
          [] {
            auto db = std::make_unique<model::TDBInterface>("HarluneAdmin");
            db->Connect();
            return db;
          },
          [](const core::TChartRequest&, const core::TGraphPlan&) {},
          [this](const std::string& message) { ChartFailure = message; });
    }
    return *ChartLoader;
  }
  std::unique_ptr<core::TResultChartLoader> ChartLoader;
};

class TCoreConsole final : public TLoadedConsole {
 public:
  // Prompts and View are declared before AdminCore, so they are built before the core that is
  // handed them.
  explicit TCoreConsole(core::TAdminCoreOptions options) : AdminCore(Prompts, View, std::move(options)) {
    View.Core = &AdminCore;
    // Runs the start-up here, before the constructor returns, so the Master check below sees its
    // outcome.
    AdminCore.FormActivate();  // the master: loads the jobs, sends what is due, runs the run timer
    if (!AdminCore.Master) throw std::runtime_error("the console is not the master");
  }
  core::TAdminCore& Core() override { return AdminCore; }
  std::string Failure() const override { return View.ChartFailure; }
  void Close() override {
    AdminCore.Close();
    ProcessUntil([this] { return AdminCore.CloseCompleted(); }, std::chrono::seconds(120));
    // The loader is dropped only after the close has completed, which ends its connection.
    View.EndCharts();
  }

 private:
  testing::ScriptedPrompts Prompts;
  TChartingView View;
  core::TAdminCore AdminCore;
};

class TWindowConsole final : public TLoadedConsole {
 public:
  explicit TWindowConsole(core::TAdminCoreOptions options)
      : Window(std::make_unique<ui::TfrmMain>(Prompts, std::move(options))) {
    Window->resize(1280, 860);
    Window->show();  // the first activation runs the start-up
    // Allows the window's start-up 60 seconds to log in.
    ProcessUntil([this] { return Window->Core().LoggedIn; }, std::chrono::seconds(60));
    if (!Window->Core().Master) throw std::runtime_error("the console is not the master");
  }
  core::TAdminCore& Core() override { return Window->Core(); }
  void Close() override {
    // Closing the window starts the core's close, which is then awaited.
    Window->close();
    ProcessUntil([this] { return Window->Core().CloseCompleted(); }, std::chrono::seconds(120));
    Window.reset();  // its chart loader's thread and connection end with it
  }

 private:
  testing::ScriptedPrompts Prompts;
  std::unique_ptr<ui::TfrmMain> Window;
};

}  // namespace

std::unique_ptr<TLoadedConsole> StartCoreConsole(core::TAdminCoreOptions options) {
  return std::make_unique<TCoreConsole>(std::move(options));
}

std::unique_ptr<TLoadedConsole> StartWindowConsole(core::TAdminCoreOptions options) {
  return std::make_unique<TWindowConsole>(std::move(options));
}

}  // namespace harlune::bench
