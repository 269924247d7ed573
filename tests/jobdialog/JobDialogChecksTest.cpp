// The job dialog's OK tests: their order, each message and the control that gets the focus.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/core/JobDialogRules.h"

namespace harlune::core {
namespace {

// Values that pass every test for the given type.
TJobDialogValues Passing(int32_t jobType) {
  TJobDialogValues values;
  values.Name = "Job";
  values.JobType = jobType;
  values.AssignedTo = "PC1";
  values.Host = "host";
  values.Folder = "/srv";
  values.DriveLetter = 'C';
  values.FileSize = values.FileMustExist = values.FileMustNotExist = values.FileAge = "/tmp/f";
  values.Website = "http://example.org";
  values.HeartbeatAgent = "PC2";
  values.Service = "cron";
  values.Hotfix = "KB1";
  values.Application = "sshd";
  return values;
}

struct FailureCase {
  const char* what;
  int32_t jobType;
  std::function<void(TJobDialogValues&)> breakIt;
  const char* message;
  const char* focus;
};

TEST(JobDialogChecks, FirstFailureGivesItsMessageAndFocus) {
  const std::string blanks = " \t\r\n";
  const std::vector<FailureCase> cases = {
      {"empty name", 1, [&](auto& v) { v.Name = blanks; }, "Please enter a Job name", "edtName"},
      {"name before type", 0, [&](auto& v) { v.Name = ""; }, "Please enter a Job name", "edtName"},
      {"no type", 0, [](auto&) {}, "Please select a Job Type", "cboJobType"},
      {"type before agent", 0, [](auto& v) { v.AssignedTo = ""; }, "Please select a Job Type", "cboJobType"},
      {"no agent", 8, [&](auto& v) { v.AssignedTo = blanks; },
       "Please choose which Agent this job will be assigned to", "cboAssignedTo"},
      {"agent before drive", 6, [](auto& v) { v.AssignedTo = "", v.DriveLetter = kNoDriveLetter; },
       "Please choose which Agent this job will be assigned to", "cboAssignedTo"},
      {"no drive", 6, [](auto& v) { v.DriveLetter = kNoDriveLetter; }, "Please select a disk to check.", "cboDiskDrive"},
      {"no folder", 4, [&](auto& v) { v.Folder = blanks; }, "Please enter a Folder", "deFolderSize"},
      {"no file size file", 7, [&](auto& v) { v.FileSize = blanks; }, "Please enter a File", "feFileSize"},
      {"no file that must exist", 2, [](auto& v) { v.FileMustExist = ""; }, "Please enter a File", "feFileMustExist"},
      {"no file that must not exist", 3, [](auto& v) { v.FileMustNotExist = ""; }, "Please enter a File",
       "feFileMustNotExist"},
      {"no file age file", 11, [](auto& v) { v.FileAge = ""; }, "Please enter a File", "feFileAge"},
      {"no website", 12, [](auto& v) { v.Website = " "; }, "Please enter a Website", "edtWebsite"},
      {"no heartbeat agent", 13, [](auto& v) { v.HeartbeatAgent = ""; }, "Please enter an Agent", "edtAgent"},
      {"no service", 14, [](auto& v) { v.Service = ""; }, "Please the name of the Service", "edtService"},
      {"no hotfix", 15, [](auto& v) { v.Hotfix = ""; }, "Please the number of the Hotfix", "edtHotfix"},
      {"no application", 16, [](auto& v) { v.Application = "\t"; }, "Please the name of the Application",
       "edtApplication"},
  };
  for (const FailureCase& c : cases) {
    TJobDialogValues values = Passing(c.jobType);
    c.breakIt(values);
    const TCheckResult result = CheckJobDialogValues(values);
    ASSERT_TRUE(result.has_value()) << c.what;
    EXPECT_EQ(result->Message, c.message) << c.what;
    EXPECT_EQ(result->Focus, c.focus) << c.what;
  }
}

TEST(JobDialogChecks, OnlyTheFieldOfTheJobsOwnTypeIsTested) {
  // Name, type, agent and the one field of the type: the fields of every other type may be empty.
  // Ping, processor, memory and uptime have no field of their own, so a ping job needs no host.
  const std::vector<std::pair<int32_t, std::string TJobDialogValues::*>> ownField = {
      {2, &TJobDialogValues::FileMustExist}, {3, &TJobDialogValues::FileMustNotExist},
      {4, &TJobDialogValues::Folder},        {7, &TJobDialogValues::FileSize},
      {11, &TJobDialogValues::FileAge},      {12, &TJobDialogValues::Website},
      {13, &TJobDialogValues::HeartbeatAgent}, {14, &TJobDialogValues::Service},
      {15, &TJobDialogValues::Hotfix},       {16, &TJobDialogValues::Application},
  };
  for (const TListItem& item : JobTypeItems()) {
    TJobDialogValues values;
    values.Name = "Job";
    values.JobType = item.Value;
    values.AssignedTo = "PC1";
    if (item.Value == 6) values.DriveLetter = 'D';
    for (const auto& [type, field] : ownField) {
      if (type == item.Value) values.*field = "x";
    }
    EXPECT_FALSE(CheckJobDialogValues(values).has_value()) << item.Text;
  }
}

TEST(JobDialogChecks, SmtpNoticeOnlyWhenNotifyingWithoutServer) {
  const std::string notice = "As you have selected to be notified on failure, please make sure enter the smtp settings.";
  TJobDialogValues values = Passing(1);
  EXPECT_EQ(SmtpNotice(values, ""), "");
  values.NotifyOnFailure = true;
  EXPECT_EQ(SmtpNotice(values, ""), notice);
  EXPECT_EQ(SmtpNotice(values, "  \t"), notice);
  EXPECT_EQ(SmtpNotice(values, "mail.example.org"), "");
}

}  // namespace
}  // namespace harlune::core
