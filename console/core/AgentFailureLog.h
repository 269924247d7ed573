#pragma once
// The log lines that say why an agent's command brought nothing usable: a command that came back
// unanswered (with the messaging layer's words, or the words for its status when it has none), and
// an answer that held something no agent sends. One line per agent and kind of failure, condensed
// while it repeats: the first line, then how many times it came again once the agent answers that
// subject well or fails another way. Main thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "console/core/AgentFailureCondenser.h"
#include "console/core/AnswerRecords.h"
#include "platform/messaging/Sender.h"

namespace harlune::core {

class TLogList;

class TAgentFailureLog {
 public:
  explicit TAgentFailureLog(TLogList& log) : Log(log) {}

  // A command to the agent completed: answered, or why not.
  void CommandCompleted(const std::string& agent, const messaging::Completion& completion);
  // The agent's answer to a job of that name and type was read: usable, or what was wrong.
  void AnswerRead(const std::string& agent, const std::string& jobName, int32_t jobType,
                  const std::optional<TAnswerFault>& fault);

 private:
  void Failed(const std::string& agent, int32_t subject, const std::string& kind, const std::string& line);
  void Succeeded(const std::string& agent, int32_t subject);

  TLogList& Log;
  TAgentFailureCondenser Condenser;
};

}  // namespace harlune::core
