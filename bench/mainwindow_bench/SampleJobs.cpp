/*
 * Builds a sample job of each job type for the dialog pictures. A fixed table gives each type a
 * name and, where the check has one, the text field and its value. SampleJob starts from the first
 * loaded job of that type, if any, and overwrites the shown settings with fixed values.
 */
#include "bench/mainwindow_bench/SampleJobs.h"

#include <stdexcept>
#include <string>

#include "console/core/JobDialogRules.h"
#include "console/model/DisplayHelpers.h"
#include "protocol/Protocol.h"

namespace harlune::bench {

namespace {

namespace jt = protocol::jobtype;

struct TSampleJob {
  int32_t JobType;
  const char* Name;
  // A pointer to member choosing which std::string field of THLJob receives Value.
  std::string model::THLJob::*Field;  // the check's text field; none for the types without one
  const char* Value;
};

constexpr TSampleJob kSampleJobs[] = {
    {jt::Ping, "Ping the gateway", &model::THLJob::IPAddress, "192.168.0.1"},
    {jt::FileExists, "Nightly backup is there", &model::THLJob::Filename, "/srv/backup/nightly.tar.gz"},
    {jt::FileDoesntExist, "No crash dump", &model::THLJob::Filename, "/var/crash/core.dump"},
    {jt::FolderSize, "Size of the project share", &model::THLJob::Folder, "/srv/shares/projects"},
    {jt::DiskFree, "Free space on drive C", nullptr, ""},
    {jt::FileSize, "Size of the mail store", &model::THLJob::Filename, "/var/mail/store.db"},
    {jt::CPUUseage, "CPU of the file server", nullptr, ""},
    {jt::MemoryUseage, "Memory of the file server", nullptr, ""},
    {jt::Uptime, "Uptime of the file server", nullptr, ""},
    {jt::FileAge, "Age of the last export", &model::THLJob::Filename, "/srv/export/daily.csv"},
    {jt::Website, "Intranet answers", &model::THLJob::Website, "https://intranet.example.com/"},
    {jt::AgentHeartBeat, "Check Agent SERVER01", &model::THLJob::Agent, "SERVER01"},
    {jt::ServiceRunning, "Print spooler runs", &model::THLJob::HLService, "Spooler"},
    {jt::HotfixInstalled, "Security update installed", &model::THLJob::HotfixNum, "KB5005565"},
    {jt::ProcessRunning, "Backup agent runs", &model::THLJob::Filename, "backupd"},
};

// A linear search; a type without a row raises, which stops SaveJobDialogs on any listed type
// missing from the table.
const TSampleJob& SampleFor(int32_t jobType) {
  for (const TSampleJob& sample : kSampleJobs) {
    if (sample.JobType == jobType) return sample;
  }
  throw std::runtime_error("no sample job of type " + std::to_string(jobType));
}

}  // namespace

model::THLJob SampleJob(const model::TDBInterface& db, int32_t jobType) {
  const TSampleJob& sample = SampleFor(jobType);
  model::THLJob job;
  job.Agent = "SERVER01";
  // Copying a stored job keeps its Id and its other stored fields. Only when none of that type is
  // loaded does the job keep a default Id and Agent SERVER01.
  for (int32_t i = 0; i < db.JobList.Count(); ++i) {
    if (db.JobList.GetItem(i).JobType == jobType) {
      job = db.JobList.GetItem(i);
      break;
    }
  }
  job.JobType = jobType;
  job.Name = sample.Name;
  // Applied after the copy, so the table value replaces whatever the stored job had in that field.
  if (sample.Field != nullptr) job.*sample.Field = sample.Value;
  job.PingAttempts = 3;
  job.DiskDriveI = model::DriveLetterToNumber("c");
  job.RunEveryDurationType = core::kRunEveryMinutes;
  job.RunEveryXMinutes = 15;
  job.Accelerated = true;
  job.RunEveryXMinutesA = 30;
  job.NotifyOnFailure = true;
  job.RenotifyOnFailure = true;
  job.RenotifyOnFailureEvery = 60;
  // Only the ping sample is marked high alert.
  job.HighAlert = jobType == jt::Ping;
  return job;
}

}  // namespace harlune::bench
