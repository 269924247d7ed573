#pragma once
// What the job list's row drawing needs of the caches, found without scanning them per cell:
// an Id-to-position index of the job cache and a count of alarms per job, built once per fill
// (and again when the caches were reloaded). A position that no longer holds its job makes the
// index rebuild itself, so a reloaded job cache is never read at a stale position; the alarm
// counts follow a reload of the alarm cache when Rebuild is called.

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "console/core/JobListText.h"
#include "console/model/HLAlarmList.h"
#include "console/model/HLJobList.h"

namespace harlune::core {

class TJobStateIndex {
 public:
  // Both caches must outlive the index.
  TJobStateIndex(const model::THLJobList& jobCache, const model::THLAlarmList& alarmCache);

  void Rebuild() const;
  // The state of the cached job with that Id, the defaults of a new job when none is cached.
  TJobRowState State(int32_t jobId) const;
  bool HasAlarm(int32_t jobId) const;

 private:
  const model::THLJob* CachedJob(int32_t jobId) const;

  const model::THLJobList& JobCache;
  const model::THLAlarmList& AlarmCache;
  mutable std::unordered_map<int32_t, int32_t> JobPositions;
  mutable std::unordered_map<int32_t, int32_t> AlarmCounts;
  // Ids found in no job since the last rebuild, while the cache kept its size: a row of a job
  // that is gone costs no rescan per painted cell.
  mutable std::unordered_set<int32_t> KnownMissing;
  mutable int32_t CountAtBuild = 0;
};

}  // namespace harlune::core
