// The job dialog's OK tests: their order, each message and the control that gets the focus.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/core/FieldColumns.h"
#include "console/core/JobDialogRules.h"

namespace harlune::core {
namespace {

// Values that pass every test for the given type.
TJobDialogValues Passing(int32_t jobType) {
  // Each field that some type requires is filled, with drive letter 'C' for the disk type, so
  // Passing(t) clears every check for any selectable t.
  TJobDialogValues values;
  values.Name = "Job";
  values.JobType = jobType;
  values.AssignedTo = "PC1";
  values.Host = "host";
  values.Folder = "/srv";
  values.DriveLetter = 'C';
  // A chained assignment gives all four file fields the same path.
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
  // Takes Passing values and breaks one rule, sometimes two, to show which one is reported first.
  std::function<void(TJobDialogValues&)> breakIt;
  const char* message;
  const char* focus;
};

TEST(JobDialogChecks, FirstFailureGivesItsMessageAndFocus) {
  const std::string blanks = " \t\r\n";
  // The checks run in this order: name, type (0 is no type), agent, then the one field of the
  // chosen type. Space, tab, CR and LF all count as blank. When the agent and the drive are both
  // missing, the agent is reported.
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
    // Each case starts from values that pass, so only what breakIt changed can fail. Type 0 fails
    // on the type itself.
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
  // Each selectable type gets only a name, an agent and its own field. Type 6 also needs a drive
  // letter, as the "no drive" case shows.
  for (const TListItem& item : JobTypeItems()) {
    TJobDialogValues values;
    values.Name = "Job";
    values.JobType = item.Value;
    values.AssignedTo = "PC1";
    if (item.Value == 6) values.DriveLetter = 'D';
    for (const auto& [type, field] : ownField) {
      // Only the field matching this item's type is filled, and the rest stay empty.
      if (type == item.Value) values.*field = "x";
    }
    EXPECT_FALSE(CheckJobDialogValues(values).has_value()) << item.Text;
  }
}

// What OK stores must fit its column, counted in bytes as the database counts them (the schema
// sets no character set; an emoji takes 4): one more is refused naming the field and its limit.
TEST(JobDialogChecks, EveryStoredTextFitsItsColumn) {
  struct LimitCase {
    int32_t jobType;
    std::string TJobDialogValues::*field;
    const char* focus;
    const char* caption;
    std::size_t limit;
  };
  // The limits are in bytes: agent 20, host 50, hotfix 50, everything else 250. The host is tested
  // with a ping job, type 1.
  const std::vector<LimitCase> cases = {
      {1, &TJobDialogValues::Name, "edtName", "Name", 250},
      {8, &TJobDialogValues::AssignedTo, "cboAssignedTo", "Agent", 20},
      {1, &TJobDialogValues::Host, "edtHost", "Host", 50},
      {4, &TJobDialogValues::Folder, "deFolderSize", "Folder", 250},
      {7, &TJobDialogValues::FileSize, "feFileSize", "File", 250},
      {2, &TJobDialogValues::FileMustExist, "feFileMustExist", "File", 250},
      {3, &TJobDialogValues::FileMustNotExist, "feFileMustNotExist", "File", 250},
      {11, &TJobDialogValues::FileAge, "feFileAge", "File", 250},
      {12, &TJobDialogValues::Website, "edtWebsite", "Website", 250},
      {13, &TJobDialogValues::HeartbeatAgent, "edtAgent", "Agent", 20},
      {14, &TJobDialogValues::Service, "edtService", "Service name", 250},
      {15, &TJobDialogValues::Hotfix, "edtHotfix", "Hotfix number", 50},
      {16, &TJobDialogValues::Application, "edtApplication", "Application name", 250},
  };
  const std::string emoji = "\xF0\x9F\x98\x80";
  for (const LimitCase& c : cases) {
    TJobDialogValues values = Passing(c.jobType);
    // Exactly limit bytes pass once the surrounding blanks are trimmed.
    values.*c.field = " " + std::string(c.limit, 'x') + " ";  // the blanks around are not stored
    EXPECT_FALSE(CheckJobDialogValues(values).has_value()) << c.focus;
    // limit - 3 letters plus the 4-byte character give limit + 1 bytes. For Name that is 247 + 4 =
    // 251, reported against a limit of 250.
    values.*c.field = std::string(c.limit - 3, 'x') + emoji;
    const TCheckResult result = CheckJobDialogValues(values);
    ASSERT_TRUE(result.has_value()) << c.focus;
    EXPECT_EQ(result->Focus, c.focus);
    EXPECT_EQ(result->Message, FieldTooLongText(c.caption, c.limit, c.limit + 1));
  }
  // A heartbeat job stores its own agent field, not the list's text; the other sheets' fields are
  // not stored at all.
  TJobDialogValues heartbeat = Passing(13);
  // For type 13, the 40-character AssignedTo is not checked, and neither are the 300-character
  // Host and Hotfix, because none of them is stored for this type.
  heartbeat.AssignedTo = std::string(40, 'A');
  heartbeat.Host = heartbeat.Hotfix = std::string(300, 'x');
  EXPECT_FALSE(CheckJobDialogValues(heartbeat).has_value());
}

TEST(JobDialogChecks, SmtpNoticeOnlyWhenNotifyingWithoutServer) {
  const std::string notice = "As you have selected to be notified on failure, please make sure enter the smtp settings.";
  TJobDialogValues values = Passing(1);
  // No notice while NotifyOnFailure is false, even with no server. Once it is set, a server that
  // is blank after trimming, spaces and tab included, still brings the notice.
  EXPECT_EQ(SmtpNotice(values, ""), "");
  values.NotifyOnFailure = true;
  EXPECT_EQ(SmtpNotice(values, ""), notice);
  EXPECT_EQ(SmtpNotice(values, "  \t"), notice);
  EXPECT_EQ(SmtpNotice(values, "mail.example.org"), "");
}

}  // namespace
}  // namespace harlune::core
