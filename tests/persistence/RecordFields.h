#pragma once
// Every field of each record kind by name, so that two records compare field by field and a
// failure names the field. Date-times compare to the millisecond.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "console/model/DateTime.h"
#include "console/model/HLAdminPC.h"
#include "console/model/HLAgent.h"
#include "console/model/HLAlarm.h"
#include "console/model/HLAlarmRule.h"
#include "console/model/HLFilter.h"
#include "console/model/HLGenSettings.h"
#include "console/model/HLJob.h"
#include "console/model/HLNotification.h"
#include "console/model/HLResult.h"
#include "console/model/HLUser.h"

namespace harlune::testing {

using FieldValue = std::variant<int64_t, bool, std::string>;
using FieldList = std::vector<std::pair<std::string, FieldValue>>;

// Formats the decoded parts as fixed-width text, so the parts 2026, 7, 8, 9, 10, 11 and 120 give
// "2026-07-08 09:10:11.120". Two date-times compare equal exactly when these texts match, and the
// same text appears as the value in a failure message.
inline std::string DateText(model::TDateTime value) {
  const model::TDateTimeParts p = model::DecodeDateTime(value);
  // Forty bytes hold the 23 characters of a four-digit-year value with room to spare, and snprintf
  // cuts longer output rather than writing past the buffer.
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                p.Second, p.MilliSecond);
  return text;
}

inline FieldValue D(model::TDateTime value) { return DateText(value); }
inline FieldValue I(int64_t value) { return value; }

// Each overload lists its members in a fixed order. ExpectSameFields relies on actual and expected
// sharing that order, which holds because both lists come from the same overload.
inline FieldList Fields(const model::THLJob& j) {
  return {{"Id", I(j.Id)},
          {"Accelerated", j.Accelerated},
          {"Agent", j.Agent},
          {"AgentId", I(j.AgentId)},
          {"AgentIdForHB", I(j.AgentIdForHB)},
          {"DiskDriveI", I(j.DiskDriveI)},
          {"Filename", j.Filename},
          {"Folder", j.Folder},
          {"HighAlert", j.HighAlert},
          {"HotfixNum", j.HotfixNum},
          {"InLiveView", j.InLiveView},
          {"IPAddress", j.IPAddress},
          {"JobType", I(j.JobType)},
          {"LastResultSuccess", j.LastResultSuccess},
          {"LastRunTime", D(j.LastRunTime)},
          {"LastSuccessfulResult", D(j.LastSuccessfulResult)},
          {"LiveViewDesc", j.LiveViewDesc},
          {"Name", j.Name},
          {"NextRunTime", D(j.NextRunTime)},
          {"NotifyOnFailure", j.NotifyOnFailure},
          {"PingAttempts", I(j.PingAttempts)},
          {"RenotifyOnFailure", j.RenotifyOnFailure},
          {"RenotifyOnFailureEvery", I(j.RenotifyOnFailureEvery)},
          {"RenotifyOnFailureTime", D(j.RenotifyOnFailureTime)},
          {"RunEveryDurationType", I(j.RunEveryDurationType)},
          {"RunEveryXMinutes", I(j.RunEveryXMinutes)},
          {"RunEveryXSeconds", I(j.RunEveryXSeconds)},
          {"RunEveryXMinutesA", I(j.RunEveryXMinutesA)},
          {"RunNow", j.RunNow},
          {"Selected", j.Selected},
          {"HLService", j.HLService},
          {"Running", I(j.Running)},
          {"Website", j.Website}};
}

inline FieldList Fields(const model::THLAlarmRule& r) {
  return {{"Id", I(r.Id)},
          {"AgentOK", I(r.AgentOK)},
          {"ConsecutiveResults", I(r.ConsecutiveResults)},
          {"Desc", r.Desc},
          {"FileExists", I(r.FileExists)},
          {"HotfixIsInstalled", I(r.HotfixIsInstalled)},
          {"JobId", I(r.JobId)},
          {"MaxCPUUseage", I(r.MaxCPUUseage)},
          {"MinDiskSpace", I(r.MinDiskSpace)},
          {"MaxFileAge", I(r.MaxFileAge)},
          {"MinFileSize", I(r.MinFileSize)},
          {"MaxFileSize", I(r.MaxFileSize)},
          {"MinFolderSize", I(r.MinFolderSize)},
          {"MaxFolderSize", I(r.MaxFolderSize)},
          {"MaxMemoryUseage", I(r.MaxMemoryUseage)},
          {"MaxUptime", I(r.MaxUptime)},
          {"PingResult", I(r.PingResult)},
          {"ProcessIsRunning", I(r.ProcessIsRunning)},
          {"ServiceIsRunning", I(r.ServiceIsRunning)},
          {"WebsiteResponded", I(r.WebsiteResponded)}};
}

inline FieldList Fields(const model::THLResult& r) {
  return {{"Id", I(r.Id)},
          {"AgentOK", I(r.AgentOK)},
          {"CPUUseage", I(r.CPUUseage)},
          {"DaysUptime", I(r.DaysUptime)},
          {"DiskSize", I(r.DiskSize)},
          {"DiskSpaceLeft", I(r.DiskSpaceLeft)},
          {"FileAge", I(r.FileAge)},
          {"FileExists", I(r.FileExists)},
          {"FileSize", I(r.FileSize)},
          {"FolderSize", I(r.FolderSize)},
          {"HotfixIsInstalled", I(r.HotfixIsInstalled)},
          {"JobId", I(r.JobId)},
          {"JobResultType", I(r.JobResultType)},
          {"JobType", I(r.JobType)},
          {"LastRunTime", D(r.LastRunTime)},
          {"MemoryUseage", I(r.MemoryUseage)},
          {"PingAttempts", I(r.PingAttempts)},
          {"PingResultType", I(r.PingResultType)},
          {"ProcessIsRunning", I(r.ProcessIsRunning)},
          {"ServiceIsRunning", I(r.ServiceIsRunning)},
          {"WebsiteResponded", I(r.WebsiteResponded)}};
}

inline FieldList Fields(const model::THLAgent& a) {
  return {{"Id", I(a.Id)},
          {"AgentName", a.AgentName},
          {"KnownAs", a.KnownAs},
          {"AgentLogEnabled", a.AgentLogEnabled},
          {"MACAddress", a.MACAddress},
          {"AgentVersion", a.AgentVersion}};
}

inline FieldList Fields(const model::THLAlarm& a) {
  return {{"Id", I(a.Id)},
          {"AlarmDateTime", D(a.AlarmDateTime)},
          {"HasBeenRead", a.HasBeenRead},
          {"JobId", I(a.JobId)},
          {"Info", a.Info}};
}

inline FieldList Fields(const model::THLUser& u) {
  // Of all the kinds listed here, only the user's list includes the Deleted flag, and it also
  // carries the password text, so user round trips check both.
  return {{"CanReadWrite", u.CanReadWrite}, {"Deleted", u.Deleted},   {"Id", I(u.Id)},
          {"UserFullName", u.UserFullName}, {"UserName", u.UserName}, {"UserPassword", u.UserPassword},
          {"Selected", u.Selected},         {"SMTPEmail", u.SMTPEmail}};
}

inline FieldList Fields(const model::THLNotification& n) {
  return {{"Id", I(n.Id)},
          {"AssociatedJobType", I(n.AssociatedJobType)},
          {"JobId", I(n.JobId)},
          {"UserId", I(n.UserId)},
          {"NotificationDTime", D(n.NotificationDTime)},
          {"NotificationType", I(n.NotificationType)},
          {"SuccessfulResult", n.SuccessfulResult}};
}

inline FieldList Fields(const model::THLFilter& f) {
  return {{"Id", I(f.Id)}, {"FilterStr", f.FilterStr}, {"Selected", f.Selected}};
}

inline FieldList Fields(const model::THLAdminPC& p) {
  return {{"CanReadWrite", p.CanReadWrite}, {"Id", I(p.Id)}, {"IsMaster", p.IsMaster}, {"PCName", p.PCName}};
}

inline FieldList Fields(const model::THLGenSettings& g) {
  return {{"Id", I(g.Id)}, {"DBaseVersion", I(g.DBaseVersion)}, {"MasterAdmin", g.MasterAdmin},
          {"ShutdownCode", g.ShutdownCode}};
}

// Texts are quoted so that an empty or space-padded text is visible in the message. A value that
// is neither text nor flag is the int64_t alternative, so std::get finds it.
inline std::string Show(const FieldValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return "\"" + *text + "\"";
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "true" : "false";
  return std::to_string(std::get<int64_t>(value));
}

// Every field of actual equals that of expected, except the named ones.
template <typename TRecord>
void ExpectSameFields(const TRecord& actual, const TRecord& expected, const std::set<std::string>& except = {}) {
  // Both lists come from the same Fields overload, so they have the same length and order, and
  // index i names the same field in each.
  const FieldList a = Fields(actual);
  const FieldList e = Fields(expected);
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Callers usually pass Id here, because the database assigns it and a freshly built expected
    // record doesn't hold it.
    if (except.count(a[i].first) == 0) {
      // The variants are equal only when they hold the same alternative and the same value. The
      // message names the field and shows both sides, for example: Name is "a", expected "b".
      EXPECT_EQ(a[i].second, e[i].second)
          << a[i].first << " is " << Show(a[i].second) << ", expected " << Show(e[i].second);
    }
  }
}

}  // namespace harlune::testing
