/*
 * Lists every check command with its component name, handler and lane, and hands the list out as a
 * span over one constexpr array. The lane given on each row decides which worker pool of
 * CommandLanes runs that check: quick rows share the small quick pool, and slow rows share the
 * larger slow pool, so a ping or website test waiting on the network never delays a disk or memory
 * reading.
 */
#include "agent/CheckHandlers.h"
#include "agent/CommandTable.h"
#include "protocol/Protocol.h"

namespace harlune::agent {

namespace {

// Checks that wait on the network or on a tool are slow; those that read this PC's own state quick.
constexpr CommandLane kQuick = CommandLane::Quick;
constexpr CommandLane kSlow = CommandLane::Slow;

// The file and disk checks are quick even though a hung mount could stall them, because their
// blocking stat or statvfs runs through the agent's BlockingCalls helper rather than directly on
// the worker.
constexpr AgentCommand kCheckCommands[] = {
    {protocol::cmd::Ping, "cmdPing", &cmdPingCmdCall, kSlow},
    {protocol::cmd::CheckFileExists, "cmdCheckFileExists", &cmdCheckFileExistsCmdCall, kQuick},
    {protocol::cmd::CheckFileDoesntExist, "cmdCheckFileDoesntExist", &cmdCheckFileDoesntExistCmdCall, kQuick},
    {protocol::cmd::CaptureFolderSize, "cmdCaptureFolderSize", &cmdCaptureFolderSizeCmdCall, kSlow},
    {protocol::cmd::CaptureDiskFree, "cmdCaptureDiskFree", &cmdCaptureDiskFreeCmdCall, kQuick},
    {protocol::cmd::FileSize, "cmdFileSize", &cmdFileSizeCmdCall, kQuick},
    {protocol::cmd::CaptureCPUUseage, "cmdCaptureCPUUseage", &cmdCaptureCPUUseageCmdCall, kQuick},
    {protocol::cmd::CaptureMemoryUseage, "cmdCaptureMemoryUseage", &cmdCaptureMemoryUseageCmdCall, kQuick},
    {protocol::cmd::CaptureUptime, "cmdCaptureUptime", &cmdCaptureUptimeCmdCall, kQuick},
    {protocol::cmd::CaptureFileAge, "cmdCaptureFileAge", &cmdCaptureFileAgeCmdCall, kQuick},
    {protocol::cmd::TestWebsite, "cmdTestWebsite", &cmdTestWebsiteCmdCall, kSlow},
    {protocol::cmd::CheckServiceIsRunnung, "cmdCheckServiceIsRunnung", &cmdCheckServiceIsRunnungCmdCall, kSlow},
    {protocol::cmd::HotfixHasBeenInstalled, "cmdHotfixHasBeenInstalled", &cmdHotfixHasBeenInstalledCmdCall, kSlow},
    {protocol::cmd::CheckProcessIsRunning, "cmdCheckProcessIsRunning", &cmdCheckProcessIsRunningCmdCall, kSlow},
};

}  // namespace

// The span points at static storage, so callers may keep it for the life of the program.
std::span<const AgentCommand> CheckCommands() { return kCheckCommands; }

}  // namespace harlune::agent
