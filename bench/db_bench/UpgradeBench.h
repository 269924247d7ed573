#pragma once
// The start-up's upgrade of a database that the oldest console left (schema version 0) holding
// many results, to the current version, on the embedded engine with forced writes on, beside its
// floor: a bare read of every result row of the same database by the raw Firebird client, in a
// separate small process on CPUs of its own.

#include <string>
#include <vector>

namespace harlune::bench {

// One table of rounds for each result count; program is this benchmark's own file, which runs
// the floor when started with FloorArguments.
void RunUpgradeBench(const std::string& program, const std::vector<int>& resultCounts, int rounds);

// The floor's side: reads every result row of the database at path; prints the milliseconds.
inline constexpr const char* kReadAllFloorOption = "--read-all-results";
int RunReadAllFloor(const std::string& path);

}  // namespace harlune::bench
