#pragma once
// What the completion handler reads from a finished command: the record it posts for a job
// answer or an action answer. A command that timed out or could not be delivered reads like an
// answer without values, except that a heartbeat then counts as not answered (1) and an action
// reply carries Answered = false.

#include <cstdint>
#include <optional>

#include "console/core/PostedRecords.h"
#include "platform/messaging/Sender.h"

namespace harlune::core {

// "Parameter" "ActionType", 0 when absent.
int32_t ReadActionType(const messaging::Document& document);
// "Parameter" "JobId", -1 when absent.
int32_t ReadJobId(const messaging::Document& document);

// The record of a job answer; nothing for a job type without a poster (0, 5, above 16).
std::optional<TJobResultRec> ReadJobResult(const messaging::Completion& completion);
// The record of an action answer (action types 1 to 4).
TAgentReplyRec ReadAgentReply(const messaging::Completion& completion);

// The record of a heartbeat job whose agent could not be reached: answered "no".
TJobResultRec FailedHeartbeatResult(int32_t jobId);

}  // namespace harlune::core
