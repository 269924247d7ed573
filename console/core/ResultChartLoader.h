#pragma once
// Loads the selected job's results for the charts on a thread of its own, over a database
// interface (and so a connection and a lock) of its own, and keeps the ranges it read last: a
// redraw of a kept job and range, also after new answers of that job, reads nothing from the
// database again.
//
// The main thread asks with Request and gets the finished plan, thinned to the plot's width, in
// the ready handler, run on the loader's own (the main) thread; only the newest request counts.

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "console/core/ChartData.h"
#include "console/model/HLAlarmRule.h"
#include "console/model/HLJob.h"
#include "console/model/HLResult.h"

namespace harlune::model {
class TDBInterface;
}

namespace harlune::core {

// What one drawing needs, copied on the main thread so the loader never walks the caches.
struct TChartRequest {
  int32_t JobId = -1;
  model::THLJob Job;                       // the cached job
  std::optional<model::THLAlarmRule> Rule;  // the job's first cached rule
  std::string SelectedJobName;
  int32_t GraphRange = 30;
  model::TDateTime Today = model::kZeroDateTime;  // the day the range was counted from
  char DecimalSeparator = '.';
  int PlotWidth = 0;
};

class TResultChartLoader : public QObject {
  Q_OBJECT

 public:
  // Opens the loader's own database interface; called on the loader's thread.
  using TOpenDatabase = std::function<std::unique_ptr<model::TDBInterface>()>;
  using TReady = std::function<void(const TChartRequest&, const TGraphPlan&)>;
  using TFailed = std::function<void(const std::string&)>;

  TResultChartLoader(TOpenDatabase open, TReady ready, TFailed failed, QObject* parent = nullptr);
  ~TResultChartLoader() override;  // ends a load under way at its next row
  TResultChartLoader(const TResultChartLoader&) = delete;
  TResultChartLoader& operator=(const TResultChartLoader&) = delete;

  // Replaces a request not yet started.
  void Request(TChartRequest request);
  // A result just stored: added to the kept results of its job, so the next drawing of that job
  // needs no reload.
  void ResultStored(const model::THLResult& result);
  // Until the ready or failed handler ran for the newest request.
  bool Busy() const;

 private:
  struct TKept {
    int32_t JobId = -1;
    int32_t GraphRange = 0;
    model::TDateTime Today = model::kZeroDateTime;
    TResultSamples Results;
  };
  static model::TDateTime FirstDayOf(const TKept& kept);
  // The kept range of the request, read from the database unless it is kept already.
  TKept& RangeOf(const TChartRequest& request);
  void AddStored(const std::deque<model::THLResult>& stored);

  void Run();
  TGraphPlan Serve(const TChartRequest& request, const std::deque<model::THLResult>& stored);
  void Post(std::function<void()> work);

  TOpenDatabase Open;
  TReady Ready;
  TFailed Failed;

  mutable std::mutex Mutex;
  std::condition_variable Wake;
  std::optional<TChartRequest> Pending;
  uint64_t PendingSerial = 0;
  std::deque<model::THLResult> Stored;
  std::atomic<bool> Stopping = false;
  // The main thread's own.
  uint64_t Requested = 0;
  uint64_t Answered = 0;

  // The loader thread's own.
  std::unique_ptr<model::TDBInterface> Database;
  std::deque<TKept> Kept;  // the most recently drawn first
  std::thread Worker;
};

}  // namespace harlune::core
