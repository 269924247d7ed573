/*
 * Each job type equals the id of the command that runs it, except UNCLocation, which has no
 * command, and each action command id is kActionCommandBase plus the action type. kCommands ties
 * every command id to the Result key and the kind of value the console reads from its answer, and
 * FindCommand looks rows up in it. The two parameter key arrays name the keys that a job or an
 * action document carries in the Parameter group, and the defaults say what the agent uses when
 * one is absent.
 */
#pragma once
// The command vocabulary that the agent and the console share: transport constants,
// command ids, job, action and deployment kinds, document groups and keys, answer values.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/BuildConstants.h"

namespace harlune::protocol {

// ---- Transport ----
std::string ProfileIdentifier();  // "urn:" + domain + ":" + "harlune"
inline constexpr std::string_view kListenerAddress = "0.0.0.0";
// Ports are kept as decimal text, not as numbers.
inline constexpr std::string_view kAgentPort = "40130";
inline constexpr std::string_view kConsolePort = "40131";
inline constexpr std::string_view kLocalHost = "127.0.0.1";
inline constexpr int kActionCommandTimeoutMs = 3000;
inline constexpr int kMillisecondsPerSecond = 1000;  // job time-out = JobCommandTimeout x this
// With this default a job command's time-out is 60 × 1000 = 60000 ms, twenty times
// kActionCommandTimeoutMs.
inline constexpr int kDefaultJobCommandTimeoutSeconds = 60;  // JobCommandTimeout at every program start

// ---- Command ids ----
namespace cmd {
// Ids 1 to 16, with no 5, match the job types below; ids 101 to 104 equal ActionCommandId of the
// four action types.
inline constexpr int32_t Ping = 1;
inline constexpr int32_t CheckFileExists = 2;
inline constexpr int32_t CheckFileDoesntExist = 3;
inline constexpr int32_t CaptureFolderSize = 4;
inline constexpr int32_t CaptureDiskFree = 6;
inline constexpr int32_t FileSize = 7;
inline constexpr int32_t CaptureCPUUseage = 8;
inline constexpr int32_t CaptureMemoryUseage = 9;
inline constexpr int32_t CaptureUptime = 10;
inline constexpr int32_t CaptureFileAge = 11;
inline constexpr int32_t TestWebsite = 12;
inline constexpr int32_t AgentHeartBeat = 13;
inline constexpr int32_t CheckServiceIsRunnung = 14;
inline constexpr int32_t HotfixHasBeenInstalled = 15;
inline constexpr int32_t CheckProcessIsRunning = 16;
// 101 = ActionCommandId(action::GetVersion); the three after it follow the action types in the
// same order.
inline constexpr int32_t GetAgentVersion = 101;
inline constexpr int32_t EnableLogging = 102;
inline constexpr int32_t DisableLogging = 103;
inline constexpr int32_t ShutdownAgent = 104;
}  // namespace cmd

// ---- Job types (a job command's id equals its type; there is no type 5 in the protocol) ----
namespace jobtype {
// Each value equals the cmd id of its command, so a job's type serves as its command id.
inline constexpr int32_t Ping = 1;
inline constexpr int32_t FileExists = 2;
inline constexpr int32_t FileDoesntExist = 3;
inline constexpr int32_t FolderSize = 4;
inline constexpr int32_t UNCLocation = 5;  // caption only, no agent command
inline constexpr int32_t DiskFree = 6;
inline constexpr int32_t FileSize = 7;
inline constexpr int32_t CPUUseage = 8;
inline constexpr int32_t MemoryUseage = 9;
inline constexpr int32_t Uptime = 10;
inline constexpr int32_t FileAge = 11;
inline constexpr int32_t Website = 12;
inline constexpr int32_t AgentHeartBeat = 13;
inline constexpr int32_t ServiceRunning = 14;
inline constexpr int32_t HotfixInstalled = 15;
inline constexpr int32_t ProcessRunning = 16;
}  // namespace jobtype

// ---- Agent action types (command id = kActionCommandBase + type) ----
namespace action {
// Valid types run from 1 to 4, the range IsActionType checks.
inline constexpr int32_t GetVersion = 1;
inline constexpr int32_t LoggingOn = 2;
inline constexpr int32_t LoggingOff = 3;
inline constexpr int32_t ShutdownForUpgrade = 4;
}  // namespace action
inline constexpr int32_t kActionCommandBase = 100;
// Example: ActionCommandId(action::ShutdownForUpgrade) = 100 + 4 = 104, the id of
// cmd::ShutdownAgent.
constexpr int32_t ActionCommandId(int32_t actionType) { return kActionCommandBase + actionType; }
// Only 1 to 4 pass: 0, 5 and negative types are not actions.
constexpr bool IsActionType(int32_t actionType) {
  return actionType >= action::GetVersion && actionType <= action::ShutdownForUpgrade;
}

// ---- Deployment kinds ("DepType") ----
namespace deploy {
// The values 0 to 5 of the DepType parameter.
inline constexpr int32_t None = 0;
inline constexpr int32_t LocalInstall = 1;
inline constexpr int32_t RemoteInstall = 2;
inline constexpr int32_t RemoteUpgrade = 3;
inline constexpr int32_t LocalUpgrade = 4;
inline constexpr int32_t AlreadyInstalled = 5;
}  // namespace deploy

// ---- Document groups ----
inline constexpr std::string_view kParameterGroup = "Parameter";
// Answers carry their values in the Result group, commands their inputs in the Parameter group.
inline constexpr std::string_view kResultGroup = "Result";

// ---- "Parameter" keys ----
namespace key {
// These strings are the key names both programs write and read, odd spellings included, so a
// change here changes the protocol.
inline constexpr std::string_view JobType = "JobType";
inline constexpr std::string_view AgentId = "AgentId";
inline constexpr std::string_view Attempts = "Attempts";
inline constexpr std::string_view DiskDrive = "DiskDrive";
inline constexpr std::string_view FileToCheckFor = "FileToCheckFor";
inline constexpr std::string_view FileToCheckAgeOf = "FileToCheckAgeOf";
inline constexpr std::string_view FileToCheckSizeFor = "FileToCheckSizeFor";
inline constexpr std::string_view Folder = "Folder";
inline constexpr std::string_view JobId = "JobId";
inline constexpr std::string_view HotfixToCheck = "HotfixToCheck";
inline constexpr std::string_view IPAddress = "IPAddress";
inline constexpr std::string_view ProcessToCheck = "ProcessToCheck";
inline constexpr std::string_view ServiceToCheck = "ServiceToCheck";
inline constexpr std::string_view Website = "Website";
inline constexpr std::string_view ActionType = "ActionType";
inline constexpr std::string_view DepType = "DepType";
inline constexpr std::string_view DepUserName = "DepUserName";
inline constexpr std::string_view DepPassword = "DepPassword";

// ---- "Result" keys ----
inline constexpr std::string_view HostReplied = "HostReplied";
inline constexpr std::string_view ResponseTime = "ResponseTime";
inline constexpr std::string_view FileExists = "FileExists";
inline constexpr std::string_view FolderSize = "FolderSize";
inline constexpr std::string_view DiskFree = "DiskFree";
inline constexpr std::string_view DiskSize = "DiskSize";
inline constexpr std::string_view FileSizeKb = "FileSizeKb";
// The FileSize row of kCommands names FileSizeMb as its answer key, not FileSizeKb.
inline constexpr std::string_view FileSizeMb = "FileSizeMb";
inline constexpr std::string_view CPUUseage = "CPUUseage";
inline constexpr std::string_view MemoryUseage = "MemoryUseage";
inline constexpr std::string_view DaysUptime = "DaysUptime";
inline constexpr std::string_view FileAge = "FileAge";
inline constexpr std::string_view WebsiteReplied = "WebsiteReplied";
inline constexpr std::string_view AgentReplied = "AgentReplied";
inline constexpr std::string_view ServiceIsRunning = "ServiceIsRunning";
inline constexpr std::string_view HotfixIsInstalled = "HotfixIsInstalled";
inline constexpr std::string_view ProcessIsRunning = "ProcessIsRunning";
inline constexpr std::string_view AgentLogEnabled = "AgentLogEnabled";
inline constexpr std::string_view AgentVersion = "AgentVersion";
inline constexpr std::string_view LoggingStatus = "LoggingStatus";
inline constexpr std::string_view AgentShuttingDown = "AgentShuttingDown";
}  // namespace key

// The fourteen keys every job command carries, and the five of an action command.
inline constexpr std::array<std::string_view, 14> kJobParameterKeys = {
    key::JobType,   key::AgentId,       key::Attempts,  key::DiskDrive,      key::FileToCheckFor,
    key::FileToCheckAgeOf, key::FileToCheckSizeFor, key::Folder, key::JobId, key::HotfixToCheck,
    key::IPAddress, key::ProcessToCheck, key::ServiceToCheck, key::Website};
inline constexpr std::array<std::string_view, 5> kActionParameterKeys = {
    key::ActionType, key::AgentId, key::DepType, key::DepUserName, key::DepPassword};

// ---- Answer values ----
inline constexpr int32_t kYes = 0;
// Yes is 0 and no is 1, the reverse of a bool turned into an int, so answers are compared with
// these constants.
inline constexpr int32_t kNo = 1;
inline constexpr int32_t kMissingYesNo = 2;   // the console's reading of an absent yes/no answer
inline constexpr int32_t kMissingMeasure = -1;  // the console's reading of an absent measure
inline constexpr std::string_view kLoggingEnabledText = "Enabled";
inline constexpr std::string_view kLoggingDisabledText = "Disabled";

// ---- Agent's "Parameter" defaults when a key is absent ----
inline constexpr int64_t kDefaultAgentId = -1;
inline constexpr int64_t kDefaultAttempts = 4;
inline constexpr int64_t kDefaultDiskDrive = -1;

// ---- The commands and what the console reads from each answer ----
enum class AnswerKind { YesNo, Measure, None };

// One row of kCommands: the command id, its name, and what the console reads from its answer.
struct CommandInfo {
  int32_t id;
  std::string_view name;
  std::string_view answerKey;  // the "Result" key the console reads; empty for actions
  // YesNo answers are read as kYes or kNo and Measure answers as numbers, with kMissingYesNo and
  // kMissingMeasure for an absent value; None marks the actions.
  AnswerKind answerKind;
};

// Fifteen job commands in ascending id order, then the four actions: 19 rows, the array's size. A
// shorter list would still compile and leave rows with id 0 and an empty name. Both file checks
// read the same FileExists key.
inline constexpr std::array<CommandInfo, 19> kCommands = {{
    {cmd::Ping, "Ping", key::HostReplied, AnswerKind::YesNo},
    {cmd::CheckFileExists, "CheckFileExists", key::FileExists, AnswerKind::YesNo},
    {cmd::CheckFileDoesntExist, "CheckFileDoesntExist", key::FileExists, AnswerKind::YesNo},
    {cmd::CaptureFolderSize, "CaptureFolderSize", key::FolderSize, AnswerKind::Measure},
    {cmd::CaptureDiskFree, "CaptureDiskFree", key::DiskFree, AnswerKind::Measure},
    {cmd::FileSize, "FileSize", key::FileSizeMb, AnswerKind::Measure},
    {cmd::CaptureCPUUseage, "CaptureCPUUseage", key::CPUUseage, AnswerKind::Measure},
    {cmd::CaptureMemoryUseage, "CaptureMemoryUseage", key::MemoryUseage, AnswerKind::Measure},
    {cmd::CaptureUptime, "CaptureUptime", key::DaysUptime, AnswerKind::Measure},
    {cmd::CaptureFileAge, "CaptureFileAge", key::FileAge, AnswerKind::Measure},
    {cmd::TestWebsite, "TestWebsite", key::WebsiteReplied, AnswerKind::YesNo},
    {cmd::AgentHeartBeat, "AgentHeartBeat", key::AgentReplied, AnswerKind::YesNo},
    {cmd::CheckServiceIsRunnung, "CheckServiceIsRunnung", key::ServiceIsRunning, AnswerKind::YesNo},
    {cmd::HotfixHasBeenInstalled, "HotfixHasBeenInstalled", key::HotfixIsInstalled, AnswerKind::YesNo},
    {cmd::CheckProcessIsRunning, "CheckProcessIsRunning", key::ProcessIsRunning, AnswerKind::YesNo},
    {cmd::GetAgentVersion, "GetAgentVersion", {}, AnswerKind::None},
    {cmd::EnableLogging, "EnableLogging", {}, AnswerKind::None},
    {cmd::DisableLogging, "DisableLogging", {}, AnswerKind::None},
    {cmd::ShutdownAgent, "ShutdownAgent", {}, AnswerKind::None},
}};

// The table row of a command id, or nothing for an id outside the protocol.
std::optional<CommandInfo> FindCommand(int32_t id);

}  // namespace harlune::protocol
