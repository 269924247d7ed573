/*
 * Declares one handler per check command, each of the exact signature of an AgentCommand row so
 * the check table can take its address directly. A handler gets the agent's context, for logging
 * and for blocking calls, and the message whose document carries both the parameters it reads and
 * the results it writes back.
 */
#pragma once
// The handlers of the check commands; each reads its "Parameter" keys and writes its "Result" keys.

#include "agent/AgentContext.h"
#include "platform/messaging/CommandMessage.h"

namespace harlune::agent {

void cmdPingCmdCall(AgentContext& agent, messaging::CommandMessage& message);
void cmdCheckFileExistsCmdCall(AgentContext& agent, messaging::CommandMessage& message);
// Gives the very same answer as cmdCheckFileExistsCmdCall: yes when the file is there.
void cmdCheckFileDoesntExistCmdCall(AgentContext& agent, messaging::CommandMessage& message);
void cmdCaptureFolderSizeCmdCall(AgentContext& agent, messaging::CommandMessage& message);
void cmdCaptureDiskFreeCmdCall(AgentContext& agent, messaging::CommandMessage& message);
// Writes no result at all when the file system does not answer.
void cmdFileSizeCmdCall(AgentContext& agent, messaging::CommandMessage& message);
void cmdCaptureCPUUseageCmdCall(AgentContext& agent, messaging::CommandMessage& message);
void cmdCaptureMemoryUseageCmdCall(AgentContext& agent, messaging::CommandMessage& message);
void cmdCaptureUptimeCmdCall(AgentContext& agent, messaging::CommandMessage& message);
void cmdCaptureFileAgeCmdCall(AgentContext& agent, messaging::CommandMessage& message);
void cmdTestWebsiteCmdCall(AgentContext& agent, messaging::CommandMessage& message);
void cmdCheckServiceIsRunnungCmdCall(AgentContext& agent, messaging::CommandMessage& message);
void cmdHotfixHasBeenInstalledCmdCall(AgentContext& agent, messaging::CommandMessage& message);
void cmdCheckProcessIsRunningCmdCall(AgentContext& agent, messaging::CommandMessage& message);

}  // namespace harlune::agent
