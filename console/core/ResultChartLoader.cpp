#include "console/core/ResultChartLoader.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "console/model/DBInterface.h"

namespace harlune::core {

namespace {

// Results stored while nothing asks for a drawing are kept up to this many; past it the kept
// ranges are dropped and read again when drawn.
constexpr std::size_t kMaxStoredResults = 10'000;
// The ranges kept: a few jobs clicked in turn, at most about 64 MB of results.
constexpr std::size_t kMaxKeptRanges = 4;
constexpr std::size_t kMaxKeptResults = 4'000'000;

// The members a drawing of the charts of that type reads of each result.
std::vector<model::TMemberOf<model::THLResult>> ReadMembers(int32_t jobType) {
  std::vector<model::TMemberOf<model::THLResult>> members{&model::THLResult::LastRunTime, &model::THLResult::JobType};
  for (int32_t model::THLResult::*member : ChartedMembers(jobType)) members.emplace_back(member);
  return members;
}

}  // namespace

// The start of the first calendar day of a kept range, as the database read counts it.
model::TDateTime TResultChartLoader::FirstDayOf(const TKept& kept) {
  return kept.GraphRange != 0 ? kept.Today - kept.GraphRange + 1 : kept.Today;
}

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
  {
    const std::lock_guard lock(Mutex);
    Pending = std::move(request);
    PendingSerial = ++Requested;
  }
  Wake.notify_all();
}

void TResultChartLoader::ResultStored(const model::THLResult& result) {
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
      Kept.clear();
      Post([this, serial, message = std::string(error.what())] {
        Answered = std::max(Answered, serial);
        if (serial == Requested) Failed(message);
      });
    }
  }
  Database.reset();  // closed on the thread that used it
}

void TResultChartLoader::AddStored(const std::deque<model::THLResult>& stored) {
  if (stored.size() > kMaxStoredResults) {
    Kept.clear();  // some answers were not kept: read every range again
    return;
  }
  // An answer is placed by its time, which need not be the newest: the clock may have gone back.
  // One that a load already read is held already and left out.
  for (const model::THLResult& result : stored) {
    std::erase_if(Kept, [&](TKept& kept) {
      if (kept.JobId != result.JobId || result.LastRunTime < FirstDayOf(kept)) return false;
      return !kept.Results.Place(result);
    });
  }
}

TResultChartLoader::TKept& TResultChartLoader::RangeOf(const TChartRequest& request) {
  const auto found = std::find_if(Kept.begin(), Kept.end(), [&](const TKept& kept) {
    return kept.JobId == request.JobId && kept.GraphRange == request.GraphRange && kept.Today == request.Today;
  });
  if (found != Kept.end()) {
    std::rotate(Kept.begin(), found, found + 1);
    return Kept.front();
  }
  if (!Database) Database = Open();
  TKept read;
  read.JobId = request.JobId;
  read.GraphRange = request.GraphRange;
  read.Today = request.Today;
  // The oldest result's type decides what is drawn; that is the job's type unless the job's type
  // was changed, and then the range is read once more for the members of the oldest one's type.
  int32_t type = request.Job.JobType;
  for (int attempt = 0; attempt < 2; ++attempt) {
    read.Results = {};
    Database->ReadResults(request.JobId, request.GraphRange, ReadMembers(type), [&](const model::THLResult& result) {
      if (Stopping) throw std::runtime_error("The chart loader was stopped");
      read.Results.Add(result);
    });
    if (read.Results.Samples.empty() || ChartedMembers(read.Results.JobType) == ChartedMembers(type)) break;
    type = read.Results.JobType;
  }
  Kept.push_front(std::move(read));
  std::size_t total = 0;
  for (std::size_t i = 0; i < Kept.size(); ++i) {
    total += Kept[i].Results.Samples.size();
    if (i > 0 && (i >= kMaxKeptRanges || total > kMaxKeptResults)) {
      Kept.resize(i);
      break;
    }
  }
  return Kept.front();
}

TGraphPlan TResultChartLoader::Serve(const TChartRequest& request, const std::deque<model::THLResult>& stored) {
  AddStored(stored);
  const TKept& kept = RangeOf(request);
  TChartInputs inputs;
  inputs.JobId = request.JobId;
  inputs.CachedJob = &request.Job;
  inputs.Rule = request.Rule ? &*request.Rule : nullptr;
  inputs.SelectedJobName = request.SelectedJobName;
  inputs.GraphRange = request.GraphRange;
  inputs.DecimalSeparator = request.DecimalSeparator;
  inputs.PlotWidth = request.PlotWidth;
  return PlanResultCharts(inputs, kept.Results);
}

}  // namespace harlune::core
