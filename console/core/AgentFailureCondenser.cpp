/*
 * Keeps a TFailureCondenser per agent and subject: operator[] creates one at the first failure,
 * and a success erases it.
 */
#include "console/core/AgentFailureCondenser.h"

namespace harlune::core {

TFailureCondenser::TStep TAgentFailureCondenser::Failed(const std::string& agent, int32_t subject,
                                                        const std::string& kind) {
  return Failing[{agent, subject}].Failed(kind);
}

int TAgentFailureCondenser::Succeeded(const std::string& agent, int32_t subject) {
  const auto failing = Failing.find({agent, subject});
  // A pair that is not failing has no entry, so it reports no repeats.
  if (failing == Failing.end()) return 0;
  const int repeats = failing->second.Succeeded();
  Failing.erase(failing);
  return repeats;
}

}  // namespace harlune::core
