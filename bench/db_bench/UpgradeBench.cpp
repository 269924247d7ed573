/*
 * Times the console's upgrade of a version-0 database in this process and, for each round, a bare
 * read of every result row of the same version-0 file in a child started from this same program
 * with kReadAllFloorOption. RunUpgradeBench makes one template file per result count. It hands
 * TRoundTable a floor step and an upgrade step, then reports what the upgraded copy holds. Each
 * upgrade first copies the template over workPath, so no round starts from an already upgraded
 * file. The child prints its milliseconds into a pipe, and the parent parses them.
 */
#include "bench/db_bench/UpgradeBench.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "bench/BenchSupport.h"
#include "bench/common/CpuPinning.h"
#include "bench/common/RoundTable.h"
#include "bench/db_bench/OlderDatabase.h"
#include "bench/db_bench/RawClient.h"
#include "console/model/DBInterface.h"
#include "console/model/DatabaseSchema.h"

// POSIX leaves environ for the program to declare; the floor child gets this process's environment
// through it.
extern char** environ;

namespace harlune::bench {
namespace {

constexpr const char* kReadAll = "SELECT * FROM HLResults";

// Runs the floor process on the floor's CPUs and returns the milliseconds it printed.
double ReadAllInFloorProcess(const std::string& program, const std::string& path) {
  // The child's stdout becomes out[1]. The parent reads out[0] until end of file, which comes only
  // once every write end is closed, so the parent closes out[1] right after the spawn.
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string option = kReadAllFloorOption;
  std::string file = path;
  std::string self = program;
  // argv[0] is the program's own path. main sees argv[1] equal to kReadAllFloorOption with argc 3
  // and runs RunReadAllFloor(argv[2]). The string copies give posix_spawn the non-const char* it
  // takes.
  char* argv[] = {self.data(), option.data(), file.data(), nullptr};
  pid_t child = -1;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string printed;
  char buffer[256];
  // A failed spawn leaves nothing to read: with out[1] already closed, read returns 0 at once and
  // the check below throws.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  // spawned is tested first, so waitpid is never called with child still -1; a child killed by a
  // signal or exiting non-zero throws too.
  if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("the floor process failed");
  // The child printed "%.3f\n"; stod stops at the newline, so "412.731\n" gives 412.731.
  return std::stod(printed);
}

double TimedUpgrade(const std::string& templatePath, const std::string& workPath) {
  // Every round starts from the same version-0 bytes, whatever the last round left at workPath.
  std::filesystem::copy_file(templatePath, workPath, std::filesystem::copy_options::overwrite_existing);
  model::TDBInterface db("HarluneAdmin");
  db.Connect();  // the start-up has connected before it upgrades
  // The clock starts after Connect, so only CreateOrUpgradeDatabase is timed.
  const auto start = Clock::now();
  db.CreateOrUpgradeDatabase(false);
  const double ms = Ms(Clock::now() - start);
  // A round counts only if the file ends at kCurrentDBaseVersion; otherwise the whole bench
  // throws.
  if (db.GetDBaseVersion() != model::kCurrentDBaseVersion) throw std::runtime_error("the upgrade did not reach 27");
  return ms;
}

}  // namespace

int RunReadAllFloor(const std::string& path) {
  // The floor runs on the server CPUs, apart from the client CPUs that main pins the bench's
  // thread to.
  PinCurrentThread(PlanCpus().Server);
  RawClient raw(path);
  const auto start = Clock::now();
  const std::size_t rows = raw.FetchAll(kReadAll);
  const double ms = Ms(Clock::now() - start);
  // An empty read would time nothing, so it fails instead of printing a figure.
  if (rows == 0) throw std::runtime_error("the floor read no rows");
  std::printf("%.3f\n", ms);
  return 0;
}

void RunUpgradeBench(const std::string& program, const std::vector<int>& resultCounts, int rounds) {
  ScratchFolder folder("harlune-upgrade-bench");
  const std::string workPath = PrepareEmbeddedConsole(folder);
  for (const int results : resultCounts) {
    // For example, 100000 results give version0-100000.fdb in the scratch folder.
    const std::string templatePath = (folder.Path() / ("version0-" + std::to_string(results) + ".fdb")).string();
    const auto fillStart = Clock::now();
    MakeVersion0Database(templatePath, results);
    std::printf("\nversion-0 database of %d results made in one transaction: %.1f s, %.0f MB\n", results,
                Ms(Clock::now() - fillStart) / 1000,
                static_cast<double>(std::filesystem::file_size(templatePath)) / 1e6);
    TRoundTable table("Upgrade from version 0 to " + std::to_string(model::kCurrentDBaseVersion) + " holding " +
                          std::to_string(results) +
                          " results beside a bare read of every result row (floor: a separate process)",
                      {{"time", "ms"}});
    // The floor reads templatePath, still at version 0, while the timed step works on its copy at
    // workPath.
    table.Run(
        rounds, [&] { return std::vector<double>{ReadAllInFloorProcess(program, templatePath)}; },
        [&] { return std::vector<double>{TimedUpgrade(templatePath, workPath)}; });
    table.Print();
    {
      // Scoped so this RawClient is destroyed before the next count copies a new template over
      // workPath.
      RawClient raw(workPath);
      // These figures come from the last round's upgrade, since every round overwrote workPath
      // before upgrading.
      std::printf("  after the upgrade: %zu result rows, %lld with FileAge -1, file %.0f MB (version 0: %.0f MB)\n",
                  raw.FetchAll(kReadAll), static_cast<long long>(raw.FetchIntegers(
                                              "SELECT COUNT(*) FROM HLResults WHERE FileAge = -1 AND "
                                              "ProcessIsRunning = 2 AND AgentOK = 'F'")[0]),
                  static_cast<double>(std::filesystem::file_size(workPath)) / 1e6,
                  static_cast<double>(std::filesystem::file_size(templatePath)) / 1e6);
    }
    // Each template goes once its count is done, so at most one template is on disk at a time.
    std::filesystem::remove(templatePath);
  }
}

}  // namespace harlune::bench
