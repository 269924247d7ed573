#include "console/core/ResultChartLoader.h"

#include <cmath>
#include <utility>

#include "console/model/DBInterface.h"

namespace harlune::core {

namespace {

// Results stored while nothing asks for a drawing are kept up to this many; past it the next
// drawing reloads its range instead.
constexpr std::size_t kMaxStoredResults = 10'000;

}  // namespace

TResultChartLoader::TResultChartLoader(TOpenDatabase open, TReady ready, TFailed failed, QObject* parent)
    : QObject(parent), Open(std::move(open)), Ready(std::move(ready)), Failed(std::move(failed)),
      Worker([this] { Run(); }) {}

TResultChartLoader::~TResultChartLoader() {
  {
    const std::lock_guard lock(Mutex);
    Stopping = true;
  }
  Wake.notify_all();
  Worker.join();
}

void TResultChartLoader::Request(TChartRequest request) {
  RequestedJobId = request.JobId;
  {
    const std::lock_guard lock(Mutex);
    Pending = std::move(request);
    PendingSerial = ++Requested;
  }
  Wake.notify_all();
}

void TResultChartLoader::ResultStored(const model::THLResult& result) {
  if (result.JobId != RequestedJobId) return;
  const std::lock_guard lock(Mutex);
  if (Stored.size() <= kMaxStoredResults) Stored.push_back(result);
}

bool TResultChartLoader::Busy() const { return Answered != Requested; }

void TResultChartLoader::Post(std::function<void()> work) {
  QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void TResultChartLoader::Run() {
  for (;;) {
    TChartRequest request;
    uint64_t serial = 0;
    std::deque<model::THLResult> stored;
    {
      std::unique_lock lock(Mutex);
      Wake.wait(lock, [this] { return Stopping || Pending.has_value(); });
      if (Stopping) break;
      request = std::move(*Pending);
      Pending.reset();
      serial = PendingSerial;
      stored.swap(Stored);
    }
    try {
      TGraphPlan plan = Serve(request, stored);
      Post([this, serial, request = std::move(request), plan = std::move(plan)] {
        Answered = std::max(Answered, serial);
        if (serial == Requested) Ready(request, plan);
      });
    } catch (const std::exception& error) {
      Database.reset();  // the next drawing opens the connection again
      Kept = TKept{};
      Post([this, serial, message = std::string(error.what())] {
        Answered = std::max(Answered, serial);
        if (serial == Requested) Failed(message);
      });
    }
  }
  Database.reset();  // closed on the thread that used it
}

TGraphPlan TResultChartLoader::Serve(const TChartRequest& request, const std::deque<model::THLResult>& stored) {
  const bool sameRange =
      Kept.JobId == request.JobId && Kept.GraphRange == request.GraphRange && Kept.Today == request.Today;
  if (sameRange && stored.size() <= kMaxStoredResults) {
    // Answers come in time order; one the load already read is not newer than the last kept.
    for (const model::THLResult& result : stored) {
      if (result.JobId != Kept.JobId) continue;
      if (Kept.Results.Samples.empty() || result.LastRunTime > Kept.Results.Samples.back().X) Kept.Results.Add(result);
    }
  } else {
    if (!Database) Database = Open();
    Kept = TKept{};
    TResultSamples results;
    Database->ReadResults(request.JobId, request.GraphRange, [&](const model::THLResult& result) { results.Add(result); });
    Kept.JobId = request.JobId;
    Kept.GraphRange = request.GraphRange;
    Kept.Today = request.Today;
    Kept.Results = std::move(results);
  }
  TChartInputs inputs;
  inputs.JobId = request.JobId;
  inputs.CachedJob = &request.Job;
  inputs.Rule = request.Rule ? &*request.Rule : nullptr;
  inputs.SelectedJobName = request.SelectedJobName;
  inputs.GraphRange = request.GraphRange;
  inputs.DecimalSeparator = request.DecimalSeparator;
  inputs.PlotWidth = request.PlotWidth;
  return PlanResultCharts(inputs, Kept.Results);
}

}  // namespace harlune::core
