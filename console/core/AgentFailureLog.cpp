/*
 * Turns completed commands and read answers into condensed log notices. Each outcome goes to the
 * condenser under the delivery subject or the job type, and the log gets the first line it allows
 * plus the count of any repeats that ended.
 */
#include "console/core/AgentFailureLog.h"

#include "console/core/AdminTexts.h"
#include "console/core/LogList.h"
#include "protocol/Protocol.h"

namespace harlune::core {

namespace {

// Why a command was not answered, in the messaging layer's words or, when it gives none, in the
// words for its status.
std::string NotAnsweredPhrase(const messaging::Completion& completion) {
  // The messaging layer's own words come first; otherwise a timeout reads as not answered in time,
  // and any other unanswered status as not delivered.
  if (!completion.failure.empty()) return completion.failure;
  return std::string(completion.status == messaging::SendStatus::TimedOut ? text::kNotAnsweredInTime
                                                                          : text::kNotDelivered);
}

}  // namespace

void TAgentFailureLog::CommandCompleted(const std::string& agent, const messaging::Completion& completion) {
  if (completion.status == messaging::SendStatus::Answered) {
    Succeeded(agent, TAgentFailureCondenser::kDelivery);
    return;
  }
  const std::string phrase = NotAnsweredPhrase(completion);
  // The phrase also serves as the failure's kind, so a different reason replaces the earlier
  // failure instead of counting as a repeat.
  Failed(agent, TAgentFailureCondenser::kDelivery, phrase, text::AgentNotAnswered(agent, OneLine(phrase)));
}

void TAgentFailureLog::AnswerRead(const std::string& agent, const std::string& jobName, int32_t jobType,
                                  const std::optional<TAnswerFault>& fault) {
  if (!fault) {
    Succeeded(agent, jobType);
    return;
  }
  // A heartbeat answer that cannot be used is worded as a failed heartbeat; for any other type the
  // line says nothing is stored.
  Failed(agent, jobType, fault->Kind,
         text::UnusableAnswer(agent, jobName, fault->Text, jobType == protocol::jobtype::AgentHeartBeat));
}

void TAgentFailureLog::Failed(const std::string& agent, int32_t subject, const std::string& kind,
                              const std::string& line) {
  const TFailureCondenser::TStep step = Condenser.Failed(agent, subject, kind);
  // The repeat count of the failure being replaced is logged before the new failure's first line,
  // so the two lines stay in order.
  if (step.EndedRepeats > 0) Log.AddLogEntry(kLogNotice, text::AgentFailedAgain(agent, step.EndedRepeats));
  if (step.LogFailure) Log.AddLogEntry(kLogNotice, line);
}

void TAgentFailureLog::Succeeded(const std::string& agent, int32_t subject) {
  if (const int repeats = Condenser.Succeeded(agent, subject); repeats > 0)
    Log.AddLogEntry(kLogNotice, text::AgentFailedAgain(agent, repeats));
}

}  // namespace harlune::core
