#pragma once
// Reading a check's "Parameter" keys and writing its "Result" keys.

#include <cstdint>
#include <stdexcept>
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

// A path with a NUL byte is bad input: the system would see only the part before it. The error
// names the path with its NUL bytes written as \x00 (an error text ends at a NUL byte).
inline void RejectNulInPath(const std::string& path) {
  if (path.find('\0') == std::string::npos) return;
  std::string named;
  for (const char c : path) c == '\0' ? named.append("\\x00") : named.append(1, c);
  throw std::invalid_argument("Error: The path " + named + " holds a NUL byte");
}

// A path parameter, refused when it holds a NUL byte.
inline std::string ReadPathParameter(const messaging::CommandMessage& message, std::string_view key) {
  std::string path = ReadParameter(message, key);
  RejectNulInPath(path);
  return path;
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
