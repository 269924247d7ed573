#pragma once
// agent_bench --once: sends one command and prints {"Parameter": {...}, "Result": {...}}.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/messaging/Document.h"

namespace harlune::bench {

struct OnceRequest {
  std::string host = "127.0.0.1";
  std::string port = "40130";
  int32_t commandId = 0;
  std::vector<std::string> params;  // "Key=Value"
  std::chrono::milliseconds timeout{10000};
};

// A value of digits with an optional leading minus is an integer, "true"/"false" a Boolean,
// anything else a string.
messaging::Value ParseParamValue(const std::string& text);

// Returns the process exit code: 0 when an answer came.
int RunOnce(const OnceRequest& request);

}  // namespace harlune::bench
