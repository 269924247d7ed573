#pragma once
// The scheduler's rules as pure functions: which job is due, whose agent counts as not
// responding, and which host a command goes to.

#include <string>

#include "console/model/DateTime.h"
#include "console/model/HLJob.h"
#include "console/model/HLJobList.h"

namespace harlune::core {

// Due: it is ticked or marked to run at once, it does not await an answer, and the time of its
// next run has come (TimeHasCome with the job's longest wait: reached, or put further ahead than
// the console ever puts it by a clock that went back). The times are compared as instants, so the
// hour that local time repeats or skips when the clocks change neither holds a job up nor runs
// it early.
bool IsJobDue(const model::THLJob& job, model::TInstant now);

// False when another ping job that has run and whose target equals the job's agent (letters a to
// z without regard to case) failed its last run. A job's own result never makes it skip, and a
// ping job that never ran tells nothing about its target.
bool AgentIsResponding(const model::THLJobList& jobs, const model::THLJob& job);

// "127.0.0.1" for the agent of this PC (exact comparison, letter case included), else the name.
std::string CommandHost(const std::string& agentName, const std::string& thisComputerName);

}  // namespace harlune::core
