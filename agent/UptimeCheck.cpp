#include "agent/CheckDocument.h"
#include "agent/CheckHandlers.h"
#include "platform/system/TickCount.h"

namespace harlune::agent {

// Counted in 64 bits from the boot clock, so the days keep growing past 49.7 days.
void cmdCaptureUptimeCmdCall(AgentContext&, messaging::CommandMessage& message) {
  const uint64_t milliseconds = platform::TickCountMs();
  WriteResult(message, protocol::key::DaysUptime, static_cast<int64_t>(milliseconds / 1000 / 60 / 60 / 24));
}

}  // namespace harlune::agent
