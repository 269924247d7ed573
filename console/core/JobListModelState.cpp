/*
 * Builds and consults the index that row painting reads: the constructor builds it once, CachedJob
 * checks each stored position and rebuilds on a miss, and State folds the cached job's flags and
 * the alarm count into one TJobRowState.
 */
#include "console/core/JobListModelState.h"

#include <utility>

namespace harlune::core {

TJobStateIndex::TJobStateIndex(const model::THLJobList& jobCache, const model::THLAlarmList& alarmCache)
    : JobCache(jobCache), AlarmCache(alarmCache) {
  Rebuild();
}

void TJobStateIndex::Rebuild() const {
  JobPositions.clear();
  AlarmCounts.clear();
  KnownMissing.clear();
  CountAtBuild = JobCache.Count();
  // Walking downwards makes the lowest position win for a duplicated Id: the same Id at positions
  // 1 and 4 leaves 1.
  for (int32_t i = JobCache.Count() - 1; i >= 0; --i) JobPositions[JobCache.GetItem(i).Id] = i;  // first one wins
  for (const model::THLAlarm& alarm : AlarmCache) ++AlarmCounts[alarm.JobId];
}

const model::THLJob* TJobStateIndex::CachedJob(int32_t jobId) const {
  const auto lookUp = [&]() -> const model::THLJob* {
    const auto found = JobPositions.find(jobId);
    if (found == JobPositions.end() || found->second >= JobCache.Count()) return nullptr;
    const model::THLJob& job = JobCache.GetItem(found->second);
    return job.Id == jobId ? &job : nullptr;
  };
  if (const model::THLJob* job = lookUp()) return job;
  const bool sameSize = JobCache.Count() == CountAtBuild;
  if (sameSize && KnownMissing.contains(jobId)) return nullptr;
  // Rebuild empties KnownMissing, so it is moved aside and put back only when the cache kept its
  // size; a size change forgets every known miss.
  std::unordered_set<int32_t> missing = std::move(KnownMissing);
  Rebuild();  // the cache may have been reloaded since the index was built
  if (sameSize) KnownMissing = std::move(missing);
  const model::THLJob* job = lookUp();
  if (job == nullptr) KnownMissing.insert(jobId);
  return job;
}

bool TJobStateIndex::HasAlarm(int32_t jobId) const { return AlarmCounts.contains(jobId); }

TJobRowState TJobStateIndex::State(int32_t jobId) const {
  TJobRowState state;
  if (const model::THLJob* job = CachedJob(jobId)) {
    state.HighAlert = job->HighAlert;
    state.LastResultSuccess = job->LastResultSuccess;
    state.Selected = job->Selected;
  }
  // Read even for an uncached job, from the counts of the last rebuild; a lookup that finds its
  // job never rebuilds them.
  state.HasAlarm = HasAlarm(jobId);
  return state;
}

}  // namespace harlune::core
