// The vocabulary is what both programs and every agent already deployed agree on: its texts and
// numbers are pinned here exactly, the misspelt ones included, so that a tidy-up cannot change them.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "protocol/Protocol.h"

namespace harlune::protocol {
namespace {

// Each constant is compared with a literal because deployed agents use these exact values; the
// ports are held as text, not numbers.
TEST(Vocabulary, TransportConstantsAndGroups) {
  EXPECT_EQ(kListenerAddress, "0.0.0.0");
  EXPECT_EQ(kAgentPort, "40130");
  EXPECT_EQ(kConsolePort, "40131");
  EXPECT_EQ(kLocalHost, "127.0.0.1");
  EXPECT_EQ(kActionCommandTimeoutMs, 3000);
  EXPECT_EQ(kParameterGroup, "Parameter");
  EXPECT_EQ(kResultGroup, "Result");
  EXPECT_EQ(kLoggingEnabledText, "Enabled");
  EXPECT_EQ(kLoggingDisabledText, "Disabled");
}

// Each key constant is paired with its exact text on the wire.
TEST(Vocabulary, EveryKeyHasItsExactText) {
  const struct {
    std::string_view constant;
    std::string_view text;
  } keys[] = {
      {key::JobType, "JobType"},
      {key::AgentId, "AgentId"},
      {key::Attempts, "Attempts"},
      {key::DiskDrive, "DiskDrive"},
      {key::FileToCheckFor, "FileToCheckFor"},
      {key::FileToCheckAgeOf, "FileToCheckAgeOf"},
      {key::FileToCheckSizeFor, "FileToCheckSizeFor"},
      {key::Folder, "Folder"},
      {key::JobId, "JobId"},
      {key::HotfixToCheck, "HotfixToCheck"},
      {key::IPAddress, "IPAddress"},
      {key::ProcessToCheck, "ProcessToCheck"},
      {key::ServiceToCheck, "ServiceToCheck"},
      {key::Website, "Website"},
      {key::ActionType, "ActionType"},
      {key::DepType, "DepType"},
      {key::DepUserName, "DepUserName"},
      {key::DepPassword, "DepPassword"},
      {key::HostReplied, "HostReplied"},
      {key::ResponseTime, "ResponseTime"},
      {key::FileExists, "FileExists"},
      {key::FolderSize, "FolderSize"},
      {key::DiskFree, "DiskFree"},
      {key::DiskSize, "DiskSize"},
      {key::FileSizeKb, "FileSizeKb"},
      {key::FileSizeMb, "FileSizeMb"},
      {key::CPUUseage, "CPUUseage"},
      {key::MemoryUseage, "MemoryUseage"},
      {key::DaysUptime, "DaysUptime"},
      {key::FileAge, "FileAge"},
      {key::WebsiteReplied, "WebsiteReplied"},
      {key::AgentReplied, "AgentReplied"},
      {key::ServiceIsRunning, "ServiceIsRunning"},
      {key::HotfixIsInstalled, "HotfixIsInstalled"},
      {key::ProcessIsRunning, "ProcessIsRunning"},
      {key::AgentLogEnabled, "AgentLogEnabled"},
      {key::AgentVersion, "AgentVersion"},
      {key::LoggingStatus, "LoggingStatus"},
      {key::AgentShuttingDown, "AgentShuttingDown"},
  };
  // string_view comparison compares characters, so a case change or an extra space fails.
  for (const auto& item : keys) EXPECT_EQ(item.constant, item.text);
}

// Compared as sets, so order is free and a repeated key would collapse; only membership is pinned.
// AgentId belongs to both lists.
TEST(Vocabulary, JobCommandsCarryFourteenKeysAndActionsFive) {
  const std::set<std::string_view> job(kJobParameterKeys.begin(), kJobParameterKeys.end());
  EXPECT_EQ(job, (std::set<std::string_view>{"JobType", "AgentId", "Attempts", "DiskDrive", "FileToCheckFor",
                                              "FileToCheckAgeOf", "FileToCheckSizeFor", "Folder", "JobId",
                                              "HotfixToCheck", "IPAddress", "ProcessToCheck", "ServiceToCheck",
                                              "Website"}));
  const std::set<std::string_view> action(kActionParameterKeys.begin(), kActionParameterKeys.end());
  EXPECT_EQ(action,
            (std::set<std::string_view>{"ActionType", "AgentId", "DepType", "DepUserName", "DepPassword"}));
}

// Each id is listed with its name, the result key the console reads from the answer, and how that
// value is read. The ids 101 to 104 have no answer key and AnswerKind::None.
TEST(Vocabulary, EveryCommandHasItsIdNameAndTheAnswerTheConsoleReads) {
  const struct {
    int32_t id;
    std::string_view name;
    std::string_view answerKey;
    AnswerKind kind;
  } commands[] = {
      {1, "Ping", "HostReplied", AnswerKind::YesNo},
      {2, "CheckFileExists", "FileExists", AnswerKind::YesNo},
      {3, "CheckFileDoesntExist", "FileExists", AnswerKind::YesNo},
      {4, "CaptureFolderSize", "FolderSize", AnswerKind::Measure},
      {6, "CaptureDiskFree", "DiskFree", AnswerKind::Measure},
      {7, "FileSize", "FileSizeMb", AnswerKind::Measure},
      {8, "CaptureCPUUseage", "CPUUseage", AnswerKind::Measure},
      {9, "CaptureMemoryUseage", "MemoryUseage", AnswerKind::Measure},
      {10, "CaptureUptime", "DaysUptime", AnswerKind::Measure},
      {11, "CaptureFileAge", "FileAge", AnswerKind::Measure},
      {12, "TestWebsite", "WebsiteReplied", AnswerKind::YesNo},
      {13, "AgentHeartBeat", "AgentReplied", AnswerKind::YesNo},
      {14, "CheckServiceIsRunnung", "ServiceIsRunning", AnswerKind::YesNo},
      {15, "HotfixHasBeenInstalled", "HotfixIsInstalled", AnswerKind::YesNo},
      {16, "CheckProcessIsRunning", "ProcessIsRunning", AnswerKind::YesNo},
      {101, "GetAgentVersion", "", AnswerKind::None},
      {102, "EnableLogging", "", AnswerKind::None},
      {103, "DisableLogging", "", AnswerKind::None},
      {104, "ShutdownAgent", "", AnswerKind::None},
  };
  // The 19 ids are distinct and each must be found, so with equal sizes kCommands can hold no
  // other entry.
  ASSERT_EQ(std::size(commands), kCommands.size());
  for (const auto& item : commands) {
    const auto found = FindCommand(item.id);
    ASSERT_TRUE(found.has_value()) << item.id;
    EXPECT_EQ(found->name, item.name) << item.id;
    EXPECT_EQ(found->answerKey, item.answerKey) << item.id;
    EXPECT_EQ(found->answerKind, item.kind) << item.id;
  }
}

// Yes is 0 and No is 1, and missing answers have their own values, 2 for yes/no and -1 for
// measures, so a missing answer cannot be read as a real one. The deploy numbers are pinned as
// well.
TEST(Vocabulary, AnswerValuesAndTheAgentsDefaults) {
  EXPECT_EQ(kYes, 0);
  EXPECT_EQ(kNo, 1);
  EXPECT_EQ(kMissingYesNo, 2);
  EXPECT_EQ(kMissingMeasure, -1);
  EXPECT_EQ(kDefaultAgentId, -1);
  EXPECT_EQ(kDefaultAttempts, 4);
  EXPECT_EQ(kDefaultDiskDrive, -1);
  EXPECT_EQ(deploy::None, 0);
  EXPECT_EQ(deploy::LocalInstall, 1);
  EXPECT_EQ(deploy::RemoteInstall, 2);
  EXPECT_EQ(deploy::RemoteUpgrade, 3);
  EXPECT_EQ(deploy::LocalUpgrade, 4);
  EXPECT_EQ(deploy::AlreadyInstalled, 5);
}

}  // namespace
}  // namespace harlune::protocol
