#pragma once
// What the completion handler reads from a finished command: the record it posts for a job answer
// or an action answer. A command that timed out or could not be delivered reads like an answer
// without values, except that a heartbeat then counts as not answered (1) and an action reply
// carries Answered = false.
//
// An answer is read as the check can report it (the ranges of the job-type table). One that holds a
// key the check cannot have written (a value outside what the check reports, a number that does not
// fit its 32-bit field, a key of another type, one of its keys without the other) is not an agent's
// answer: its record holds no value, or for a heartbeat a failed one, and the fault says which key
// was wrong. An answer without any of its keys is a check that failed on the agent: no value, and
// no fault, except for a heartbeat, which always answers, so that its answer without a usable yes
// fails as a missing answer does.
//
// The texts an answer carries (the agent's version) are cut on whole characters and made one
// escaped line (OneLineText.h) before they reach a record.

#include <cstdint>
#include <optional>
#include <string>

#include "console/core/PostedRecords.h"
#include "platform/messaging/Sender.h"

namespace harlune::core {

// "Parameter" "ActionType", 0 when absent.
int32_t ReadActionType(const messaging::Document& document);
// "Parameter" "JobId", -1 when absent.
int32_t ReadJobId(const messaging::Document& document);

// Which key of an answer was wrong and why, in words ("\"DiskFree\" is missing"), and the kind of
// the fault: the key and what was wrong with it, never its value, so that a repeating fault is
// recognised whatever value it carries.
struct TAnswerFault {
  std::string Text;
  std::string Kind;
};

struct TJobAnswer {
  TJobResultRec Rec;
  std::optional<TAnswerFault> Fault;  // set: the answer held something no agent sends
};

// The answer of a job; nothing for a job type without a poster (0, 5, above 16).
std::optional<TJobAnswer> ReadJobResult(const messaging::Completion& completion);
// The record of an action answer (action types 1 to 4).
TAgentReplyRec ReadAgentReply(const messaging::Completion& completion);

// The record of a heartbeat job whose agent could not be reached: answered "no".
TJobResultRec FailedHeartbeatResult(int32_t jobId);

}  // namespace harlune::core
