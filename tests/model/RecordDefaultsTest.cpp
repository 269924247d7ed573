/*
 * Checks the values each record type holds right after default construction, with one ExpectFields
 * table per type, so a changed default fails under its field's name. Every record checked starts
 * with Id -1. A new result holds -1 or 2 in fields where a new alarm rule holds 0. Records that
 * stamp themselves with the time are checked between Now() readings taken before and after
 * construction. The last test checks how a host name becomes a computer name, the name a new agent
 * takes.
 */
#include <gtest/gtest.h>

#include "FieldTable.h"
#include "console/model/HLAction.h"
#include "console/model/HLAdminPC.h"
#include "console/model/HLAgent.h"
#include "console/model/HLAlarm.h"
#include "console/model/HLAlarmRule.h"
#include "console/model/HLFilter.h"
#include "console/model/HLGenSettings.h"
#include "console/model/HLJob.h"
#include "console/model/HLLogEntry.h"
#include "console/model/HLNotification.h"
#include "console/model/HLResult.h"
#include "console/model/HLUser.h"
#include "platform/system/ComputerName.h"

using namespace harlune::model;
using harlune::test::ExpectFields;
using S = std::string;
using I = int64_t;

namespace {

// One second as a fraction of a day: the slack allowed around timestamps set during construction.
constexpr double kOneSecond = 1.0 / 86400.0;

}  // namespace

TEST(RecordDefaults, JobIsDueAtOnceTickedAndNeverRun) {
  // Now() is read on both sides of the construction, so NextRunTime can be checked without a fixed
  // clock. The one-second slack keeps the check from depending on exact timing.
  const TDateTime before = Now();
  const THLJob j;
  const TDateTime after = Now();
  // Integers are wrapped as I{...} so both sides hold int64_t, the same variant alternative, which
  // ExpectFields needs for equality. A new job starts selected and on high alert, runs every 30
  // seconds, and has a zero LastRunTime.
  ExpectFields({
      {"Id", I{j.Id}, I{-1}}, {"Accelerated", j.Accelerated, false}, {"Agent", j.Agent, S{}},
      {"AgentId", I{j.AgentId}, I{-1}}, {"AgentIdForHB", I{j.AgentIdForHB}, I{0}},
      {"DiskDriveI", I{j.DiskDriveI}, I{-1}}, {"Filename", j.Filename, S{}}, {"Folder", j.Folder, S{}},
      {"HighAlert", j.HighAlert, true}, {"HotfixNum", j.HotfixNum, S{}}, {"InLiveView", j.InLiveView, false},
      {"IPAddress", j.IPAddress, S{}}, {"JobType", I{j.JobType}, I{0}},
      {"LastResultSuccess", j.LastResultSuccess, false}, {"LastRunTime", j.LastRunTime, 0.0},
      {"LastSuccessfulResult", j.LastSuccessfulResult, 0.0}, {"LiveViewDesc", j.LiveViewDesc, S{}},
      {"Name", j.Name, S{}}, {"NotifyOnFailure", j.NotifyOnFailure, false},
      {"PingAttempts", I{j.PingAttempts}, I{0}}, {"RenotifyOnFailure", j.RenotifyOnFailure, false},
      {"RenotifyOnFailureEvery", I{j.RenotifyOnFailureEvery}, I{0}},
      {"RenotifyOnFailureTime", j.RenotifyOnFailureTime, EncodeDate(2099, 12, 30)},
      {"RunEveryDurationType", I{j.RunEveryDurationType}, I{0}},
      {"RunEveryXMinutes", I{j.RunEveryXMinutes}, I{0}}, {"RunEveryXSeconds", I{j.RunEveryXSeconds}, I{30}},
      {"RunEveryXMinutesA", I{j.RunEveryXMinutesA}, I{0}}, {"RunNow", j.RunNow, false},
      {"Selected", j.Selected, true}, {"HLService", j.HLService, S{}}, {"Running", I{j.Running}, I{0}},
      {"Website", j.Website, S{}},
  });
  // NextRunTime is set to the moment of construction, so a new job is due at once.
  EXPECT_GE(j.NextRunTime, before - kOneSecond);
  EXPECT_LE(j.NextRunTime, after + kOneSecond);
}

TEST(RecordDefaults, AlarmRule) {
  const THLAlarmRule r;
  // In a new rule only AgentOK and the ids differ from zero; every threshold starts at 0.
  ExpectFields({
      {"Id", I{r.Id}, I{-1}}, {"AgentOK", I{r.AgentOK}, I{2}},
      {"ConsecutiveResults", I{r.ConsecutiveResults}, I{0}}, {"Desc", r.Desc, S{}},
      {"FileExists", I{r.FileExists}, I{0}}, {"HotfixIsInstalled", I{r.HotfixIsInstalled}, I{0}},
      {"JobId", I{r.JobId}, I{-1}}, {"MaxCPUUseage", I{r.MaxCPUUseage}, I{0}},
      {"MinDiskSpace", I{r.MinDiskSpace}, I{0}}, {"MaxFileAge", I{r.MaxFileAge}, I{0}},
      {"MinFileSize", I{r.MinFileSize}, I{0}}, {"MaxFileSize", I{r.MaxFileSize}, I{0}},
      {"MinFolderSize", I{r.MinFolderSize}, I{0}}, {"MaxFolderSize", I{r.MaxFolderSize}, I{0}},
      {"MaxMemoryUseage", I{r.MaxMemoryUseage}, I{0}}, {"MaxUptime", I{r.MaxUptime}, I{0}},
      {"PingResult", I{r.PingResult}, I{0}}, {"ProcessIsRunning", I{r.ProcessIsRunning}, I{0}},
      {"ServiceIsRunning", I{r.ServiceIsRunning}, I{0}}, {"WebsiteResponded", I{r.WebsiteResponded}, I{0}},
  });
}

TEST(RecordDefaults, ResultReportsEverythingAsNotMeasured) {
  const THLResult r;
  // Where the rule above starts at 0, the result starts at -1 or 2, the values this test takes as
  // not yet measured.
  ExpectFields({
      {"Id", I{r.Id}, I{-1}}, {"AgentOK", I{r.AgentOK}, I{2}}, {"CPUUseage", I{r.CPUUseage}, I{-1}},
      {"DaysUptime", I{r.DaysUptime}, I{-1}}, {"DiskSize", I{r.DiskSize}, I{-1}},
      {"DiskSpaceLeft", I{r.DiskSpaceLeft}, I{-1}}, {"FileAge", I{r.FileAge}, I{-1}},
      {"FileExists", I{r.FileExists}, I{2}}, {"FileSize", I{r.FileSize}, I{-1}},
      {"FolderSize", I{r.FolderSize}, I{-1}}, {"HotfixIsInstalled", I{r.HotfixIsInstalled}, I{2}},
      {"JobId", I{r.JobId}, I{-1}}, {"JobResultType", I{r.JobResultType}, I{0}},
      {"JobType", I{r.JobType}, I{0}}, {"LastRunTime", r.LastRunTime, 0.0},
      {"MemoryUseage", I{r.MemoryUseage}, I{-1}}, {"PingAttempts", I{r.PingAttempts}, I{-1}},
      {"PingResultType", I{r.PingResultType}, I{2}}, {"ProcessIsRunning", I{r.ProcessIsRunning}, I{2}},
      {"ServiceIsRunning", I{r.ServiceIsRunning}, I{2}}, {"WebsiteResponded", I{r.WebsiteResponded}, I{2}},
  });
}

TEST(RecordDefaults, AgentIsNamedAfterThisComputer) {
  const THLAgent a;
  // The expected name comes from the platform call at run time, so the test holds on any machine.
  // AgentName and KnownAs both take that name.
  const std::string name = harlune::platform::GetThisComputerName();
  ExpectFields({
      {"Id", I{a.Id}, I{-1}}, {"AgentName", a.AgentName, name}, {"KnownAs", a.KnownAs, name},
      {"AgentLogEnabled", a.AgentLogEnabled, false}, {"MACAddress", a.MACAddress, S{}},
      {"AgentVersion", a.AgentVersion, S{"Querying..."}},
  });
}

TEST(RecordDefaults, SmallRecords) {
  const THLAlarm alarm;
  const THLUser user;
  const THLFilter filter;
  const THLAdminPC pc;
  const THLLogEntry log;
  const THLGenSettings general;
  const THLAction action;
  // One table covers seven small records. Each name carries its record type, so a failure says
  // which record differs. A new user starts Selected, while a new filter does not.
  ExpectFields({
      {"Alarm.Id", I{alarm.Id}, I{-1}}, {"Alarm.AlarmDateTime", alarm.AlarmDateTime, 0.0},
      {"Alarm.HasBeenRead", alarm.HasBeenRead, false}, {"Alarm.JobId", I{alarm.JobId}, I{-1}},
      {"Alarm.Info", alarm.Info, S{}},
      {"User.CanReadWrite", user.CanReadWrite, false}, {"User.Deleted", user.Deleted, false},
      {"User.Id", I{user.Id}, I{-1}}, {"User.UserFullName", user.UserFullName, S{}},
      {"User.UserName", user.UserName, S{}}, {"User.UserPassword", user.UserPassword, S{}},
      {"User.Selected", user.Selected, true}, {"User.SMTPEmail", user.SMTPEmail, S{}},
      {"Filter.Id", I{filter.Id}, I{-1}}, {"Filter.FilterStr", filter.FilterStr, S{}},
      {"Filter.Selected", filter.Selected, false},
      {"AdminPC.CanReadWrite", pc.CanReadWrite, false}, {"AdminPC.Id", I{pc.Id}, I{-1}},
      {"AdminPC.IsMaster", pc.IsMaster, false}, {"AdminPC.PCName", pc.PCName, S{}},
      {"LogEntry.Id", I{log.Id}, I{-1}}, {"LogEntry.AgentId", I{log.AgentId}, I{-1}},
      {"GenSettings.Id", I{general.Id}, I{-1}}, {"GenSettings.DBaseVersion", I{general.DBaseVersion}, I{1}},
      {"GenSettings.MasterAdmin", general.MasterAdmin, S{}},
      {"GenSettings.ShutdownCode", general.ShutdownCode, S{}},
      {"Action.Id", I{action.Id}, I{-1}}, {"Action.ActionType", I{action.ActionType}, I{0}},
      {"Action.DepType", I{action.DepType}, I{0}}, {"Action.AgentId", I{action.AgentId}, I{-1}},
      {"Action.AgentName", action.AgentName, S{}}, {"Action.DisplayText", action.DisplayText, S{}},
      {"Action.DepPassword", action.DepPassword, S{}}, {"Action.Attempts", I{action.Attempts}, I{0}},
      {"Action.InProgress", I{action.InProgress}, I{0}}, {"Action.DepUserName", action.DepUserName, S{}},
  });
}

TEST(RecordDefaults, NotificationIsMadeNow) {
  const TDateTime before = Now();
  const THLNotification n;
  const TDateTime after = Now();
  ExpectFields({
      {"Id", I{n.Id}, I{-1}}, {"AssociatedJobType", I{n.AssociatedJobType}, I{0}},
      {"JobId", I{n.JobId}, I{-1}}, {"UserId", I{n.UserId}, I{-1}},
      {"NotificationType", I{n.NotificationType}, I{0}}, {"SuccessfulResult", n.SuccessfulResult, false},
  });
  // The notification time is stamped at construction and checked within the same before-and-after
  // window as the job's next run.
  EXPECT_GE(n.NotificationDTime, before - kOneSecond);
  EXPECT_LE(n.NotificationDTime, after + kOneSecond);
}

TEST(ComputerName, IsTheHostNameUpToItsFirstDotInUpperCaseWhole) {
  struct Case {
    const char* host;
    const char* name;
  } const cases[] = {
      {"web01.example.com", "WEB01"}, {"Console-Pc", "CONSOLE-PC"}, {"harlune-console-01", "HARLUNE-CONSOLE-01"},
      {"harlune-console-02.lan", "HARLUNE-CONSOLE-02"}, {".hidden", ""}, {"", ""},
  };
  // A computer name is the host name up to its first dot, in upper case. A host that starts with a
  // dot, or an empty host, gives an empty name.
  for (const Case& c : cases) EXPECT_EQ(harlune::platform::ComputerNameFromHostName(c.host), c.name) << c.host;
  // The name a new agent takes has no dots and is already upper case, so passing it through the
  // conversion again must leave it unchanged.
  EXPECT_EQ(harlune::platform::GetThisComputerName(),
            harlune::platform::ComputerNameFromHostName(THLAgent().AgentName));
}
