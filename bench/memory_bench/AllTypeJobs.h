#pragma once
// Jobs of every type an agent answers, spread over the agents, each with its default alarm rule,
// on targets that exist on this PC: a file and a folder of the bench's, a web server of its own,
// the agents' own addresses.

#include <cstdint>
#include <string>
#include <vector>

#include "console/model/DBInterface.h"

namespace harlune::bench {

struct TJobTargets {
  std::vector<std::string> Agents;  // the agents' names (their loopback addresses)
  std::string DownAgent;            // an agent whose address refuses every connection
  std::string PresentFile;          // exists: file exists, size and age
  std::string MissingFile;          // never exists
  std::string Folder;               // a few files: folder size
  std::string Website;              // answers 200
  std::string Process;              // runs while the bench runs
};

// The job types with an agent command, in the order the jobs cycle through them.
const std::vector<int32_t>& AnsweredJobTypes();

// Adds `count` jobs that run every `seconds` seconds, the types in turn, each type's jobs spread
// over the agents, then one job of each type for the agent that is down, and their default alarm
// rules; returns the Id of the first job.
int32_t AddAllTypeJobs(model::TDBInterface& db, const TJobTargets& targets, int count, int32_t seconds);

}  // namespace harlune::bench
