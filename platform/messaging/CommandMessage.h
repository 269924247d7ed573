#pragma once

#include <cstdint>
#include <functional>

#include "platform/messaging/Document.h"

namespace harlune::messaging {

// One command: an id and its document. On the agent's side a handler may set AfterAnswer;
// the listener calls it once the answer has been written to the connection (or the write failed).
struct CommandMessage {
  int32_t commandId = 0;
  Document document;
  std::function<void()> afterAnswer;
};

}  // namespace harlune::messaging
