/*
 * Answers the file checks: whether a file exists, its size, and its age in whole days. Each reads
 * its path parameter and runs stat through the agent's BlockingCalls helper, named by the file and
 * its mount, and writes no result when that call is refused. A directory counts as no file:
 * existence is answered no, size as -1 bytes (0 KB and 0 MB), and no age is written. The age is
 * computed from local wall-clock readings at the 2-second resolution of the DOS form.
 */
#include "agent/FileChecks.h"

#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <optional>

#include "agent/CheckDocument.h"
#include "agent/CheckHandlers.h"
#include "agent/DosDateTime.h"
#include "agent/AgentTime.h"
#include "agent/MountTable.h"

namespace harlune::agent {

namespace {

constexpr double kSecondsPerDay = 86400.0;

bool StatFile(const std::filesystem::path& path, struct stat& status) {
  // An empty path is refused before stat is called, and a directory counts as absent.
  return !path.empty() && ::stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

// Seconds of the local wall clock, read as though it were UTC, so that differences of two of them
// are differences of wall-clock readings.
double LocalWallSeconds(std::tm local) { return static_cast<double>(::timegm(&local)); }

double LocalWallSecondsNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  // The fraction below the whole second is added back, so now keeps its sub-second part while the
  // file's time has none.
  const auto fraction = now - std::chrono::system_clock::from_time_t(seconds);
  return LocalWallSeconds(local) + std::chrono::duration<double>(fraction).count();
}

// What stat found of a file (nothing when it is not there or is a directory).
using FileStatus = std::optional<struct stat>;

// The file's status, read on a helper so that a file system that never answers holds up no
// worker (see TargetCalls); nothing, after a log line, when it does not answer.
std::optional<FileStatus> StatFileOnHelper(AgentContext& agent, const std::string& path) {
  // The normalised path names the call and finds its mount, but stat is given the path as it was
  // read.
  const std::string normal = NormalPath(path);
  TargetCalls& calls = agent.BlockingCalls();
  const auto [status, refusal] =
      calls.Run<FileStatus>("file " + normal, "mount " + MountPointOf(normal, ReadMountTable()), [path](CallProgress&) {
        struct stat status {};
        // The lambda holds its own copy of path.
        return StatFile(path, status) ? FileStatus(status) : FileStatus();
      });
  // A refusal is logged and passed up, and the caller then writes nothing.
  if (!status) agent.Log(calls.RefusalText(*refusal, "the file " + path));
  return status;
}

void AnswerFileExists(AgentContext& agent, messaging::CommandMessage& message) {
  const auto status = StatFileOnHelper(agent, ReadPathParameter(message, protocol::key::FileToCheckFor));
  if (status) WriteResult(message, protocol::key::FileExists, YesNo(status->has_value()));
}

}  // namespace

int64_t WholeDaysBetween(double localSecondsA, double localSecondsB) {
  // Example: 1.5 days apart gives 1. The added half millisecond, as a fraction of a day, lets a
  // difference a hair short of a whole day through rounding still count as that day.
  return static_cast<int64_t>(std::fabs(localSecondsA - localSecondsB) / kSecondsPerDay + 0.5 / 86'400'000.0);
}

void cmdCheckFileExistsCmdCall(AgentContext& agent, messaging::CommandMessage& message) { AnswerFileExists(agent, message); }

void cmdCheckFileDoesntExistCmdCall(AgentContext& agent, messaging::CommandMessage& message) {
  AnswerFileExists(agent, message);
}

void cmdFileSizeCmdCall(AgentContext& agent, messaging::CommandMessage& message) {
  const auto status = StatFileOnHelper(agent, ReadPathParameter(message, protocol::key::FileToCheckSizeFor));
  if (!status) return;
  const int64_t bytes = *status ? static_cast<int64_t>((*status)->st_size) : -1;
  WriteResult(message, protocol::key::FileSizeKb, WholeKilobytes(bytes));
  WriteResult(message, protocol::key::FileSizeMb, WholeMegabytes(bytes));
}

void cmdCaptureFileAgeCmdCall(AgentContext& agent, messaging::CommandMessage& message) {
  // The path is logged before the NUL check, so a rejected path still shows in the log.
  const std::string path = ReadParameter(message, protocol::key::FileToCheckAgeOf);
  agent.Log("FileAge to check for \"" + path + "\"");
  RejectNulInPath(path);
  const auto status = StatFileOnHelper(agent, path);
  if (!status) return;
  int32_t packed = -1;
  if (*status) {
    std::tm local{};
    ::localtime_r(&(*status)->st_mtime, &local);
    // A time in 2107 packs with its top bit set, so it is negative as int32_t; only exactly -1
    // means no file.
    packed = static_cast<int32_t>(PackDosDateTime(local));
  }
  agent.Log("iLastModified = " + std::to_string(packed));
  if (packed == -1) return;
  // Working from the unpacked fields rather than st_mtime applies the DOS clamping and 2-second
  // rounding to the age.
  const std::tm lastModified = UnpackDosDateTime(static_cast<uint32_t>(packed));
  std::tm forClock = lastModified;
  // mktime is given a copy, since it may normalise the fields it is passed.
  agent.Log("DateLastModified = " + StartTimeText(std::chrono::system_clock::from_time_t(::mktime(&forClock))));
  // Both sides are local wall-clock seconds read as UTC, so a change of daylight saving between
  // the two readings does not shift the count of days.
  const int64_t days = WholeDaysBetween(LocalWallSecondsNow(), LocalWallSeconds(lastModified));
  agent.Log("iFileAge returning to Admin = " + std::to_string(days));
  WriteResult(message, protocol::key::FileAge, days);
}

}  // namespace harlune::agent
