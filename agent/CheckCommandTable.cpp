#include "agent/CheckHandlers.h"
#include "agent/CommandTable.h"
#include "protocol/Protocol.h"

namespace harlune::agent {

namespace {

constexpr AgentCommand kCheckCommands[] = {
    {protocol::cmd::Ping, "cmdPing", &cmdPingCmdCall},
    {protocol::cmd::CheckFileExists, "cmdCheckFileExists", &cmdCheckFileExistsCmdCall},
    {protocol::cmd::CheckFileDoesntExist, "cmdCheckFileDoesntExist", &cmdCheckFileDoesntExistCmdCall},
    {protocol::cmd::CaptureFolderSize, "cmdCaptureFolderSize", &cmdCaptureFolderSizeCmdCall},
    {protocol::cmd::CaptureDiskFree, "cmdCaptureDiskFree", &cmdCaptureDiskFreeCmdCall},
    {protocol::cmd::FileSize, "cmdFileSize", &cmdFileSizeCmdCall},
    {protocol::cmd::CaptureCPUUseage, "cmdCaptureCPUUseage", &cmdCaptureCPUUseageCmdCall},
    {protocol::cmd::CaptureMemoryUseage, "cmdCaptureMemoryUseage", &cmdCaptureMemoryUseageCmdCall},
    {protocol::cmd::CaptureUptime, "cmdCaptureUptime", &cmdCaptureUptimeCmdCall},
    {protocol::cmd::CaptureFileAge, "cmdCaptureFileAge", &cmdCaptureFileAgeCmdCall},
    {protocol::cmd::TestWebsite, "cmdTestWebsite", &cmdTestWebsiteCmdCall},
    {protocol::cmd::CheckServiceIsRunnung, "cmdCheckServiceIsRunnung", &cmdCheckServiceIsRunnungCmdCall},
    {protocol::cmd::HotfixHasBeenInstalled, "cmdHotfixHasBeenInstalled", &cmdHotfixHasBeenInstalledCmdCall},
    {protocol::cmd::CheckProcessIsRunning, "cmdCheckProcessIsRunning", &cmdCheckProcessIsRunningCmdCall},
};

}  // namespace

std::span<const AgentCommand> CheckCommands() { return kCheckCommands; }

}  // namespace harlune::agent
