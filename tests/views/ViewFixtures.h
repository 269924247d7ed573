/*
 * Gives the tests a fixed instant, a text context whose clock returns it, and short builders that
 * put jobs and alarms into their lists.
 */
#pragma once
// Records and a fixed clock for the view rule tests.

#include <memory>
#include <string>

#include "console/model/DateTime.h"
#include "console/model/DateTimeText.h"
#include "console/model/HLAlarmList.h"
#include "console/model/HLJobList.h"
#include "console/model/HLResultList.h"

namespace harlune::testing {

// 15 March 2024, 12:00.
inline model::TDateTime FixedNow() { return model::EncodeDate(2024, 3, 15) + 0.5; }

inline model::TDateTimeTextContext FixedTextContext() {
  model::TDateTimeTextContext context;
  // Clock is given the function itself, so every text made with this context treats FixedNow as
  // now.
  context.Clock = FixedNow;
  return context;
}

inline model::THLJob MakeJob(int32_t id, const std::string& name, int32_t type) {
  model::THLJob job;
  job.Id = id;
  job.Name = name;
  job.JobType = type;
  // The agent name is derived from the id (id 3 gives "PC3"), and the next run is FixedNow.
  job.Agent = "PC" + std::to_string(id);
  job.NextRunTime = FixedNow();
  return job;
}

inline void AddJob(model::THLJobList& list, const model::THLJob& job) {
  // The list takes ownership of a heap copy, so the caller's job can be changed and added again.
  list.Add(std::make_unique<model::THLJob>(job));
}

inline void AddAlarm(model::THLAlarmList& list, int32_t id, int32_t jobId) {
  auto alarm = std::make_unique<model::THLAlarm>();
  alarm->Id = id;
  alarm->JobId = jobId;
  list.Add(std::move(alarm));
}

}  // namespace harlune::testing
