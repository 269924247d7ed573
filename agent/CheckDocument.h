#pragma once
// Reading a check's "Parameter" keys and writing its "Result" keys.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/messaging/CommandMessage.h"
#include "protocol/Protocol.h"

namespace harlune::agent {

inline std::string ReadParameter(const messaging::CommandMessage& message, std::string_view key) {
  return message.document.ReadString(protocol::kParameterGroup, key, "");
}

inline int64_t ReadParameter(const messaging::CommandMessage& message, std::string_view key, int64_t fallback) {
  return message.document.ReadInt(protocol::kParameterGroup, key, fallback);
}

inline void WriteResult(messaging::CommandMessage& message, std::string_view key, int64_t value) {
  message.document.SetInt(protocol::kResultGroup, key, value);
}

// The yes/no answer: 0 for yes, 1 for no.
inline int64_t YesNo(bool yes) { return yes ? protocol::kYes : protocol::kNo; }

// Whole kilobytes and megabytes of a byte count, truncating (-1 bytes gives 0).
inline int64_t WholeKilobytes(int64_t bytes) { return bytes / 1024; }
inline int64_t WholeMegabytes(int64_t bytes) { return bytes / 1024 / 1024; }

}  // namespace harlune::agent
