/*
 * Builds one command from the request's Key=Value parameters, sends it through a messaging Sender
 * and blocks on a promise until the completion callback runs. An answered command is printed as
 * indented JSON of its parameter and result groups; any other status goes to standard error with
 * exit code 1.
 */
#include "bench/agent_bench/OnceCommand.h"

#include <charconv>
#include <future>
#include <iostream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/messaging/Sender.h"
#include "protocol/Protocol.h"

namespace harlune::bench {

namespace {

bool IsInteger(const std::string& text) {
  // The minus only shifts where digits start, so "-" and "" are rejected, "-12" and "007" pass,
  // and "1.5" fails on the dot.
  const std::size_t digits = text.starts_with('-') ? 1 : 0;
  if (text.size() == digits) return false;
  for (std::size_t i = digits; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

nlohmann::json GroupJson(const messaging::Group& group) {
  nlohmann::json out = nlohmann::json::object();
  // Each value is a variant; visiting assigns whichever alternative it holds straight to the JSON
  // member of the same key.
  for (const auto& [key, value] : group) std::visit([&out, &key](const auto& v) { out[key] = v; }, value);
  return out;
}

const char* StatusText(messaging::SendStatus status) {
  switch (status) {
    case messaging::SendStatus::Answered:
      return "answered";
    case messaging::SendStatus::TimedOut:
      return "timed out";
    case messaging::SendStatus::Undeliverable:
      return "undeliverable";
  }
  return "unknown";
}

}  // namespace

messaging::Value ParseParamValue(const std::string& text) {
  if (text == "true") return true;
  if (text == "false") return false;
  if (IsInteger(text)) {
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits beyond the int64 range make from_chars report an error, so "99999999999999999999"
    // stays text.
    if (ec == std::errc() && end == text.data() + text.size()) return value;
  }
  return text;  // also a number too large for 64 bits
}

int RunOnce(const OnceRequest& request) {
  messaging::CommandMessage message;
  message.commandId = request.commandId;
  for (const std::string& param : request.params) {
    // Splitting at the first '=' lets values hold '=': "A=b=c" gives key A and value "b=c", and
    // "A=" gives an empty string.
    const std::size_t equals = param.find('=');
    if (equals == std::string::npos || equals == 0)
      throw std::invalid_argument("--param needs Key=Value, got \"" + param + "\"");
    message.document.SetValue(protocol::kParameterGroup, param.substr(0, equals),
                              ParseParamValue(param.substr(equals + 1)));
  }
  messaging::SenderOptions options;
  options.profileId = protocol::ProfileIdentifier();
  messaging::Sender sender(options);
  std::promise<messaging::Completion> done;
  sender.Send(request.host, request.port, std::move(message), request.timeout,
              [&done](messaging::Completion completion) { done.set_value(std::move(completion)); });
  // Blocks until the callback sets the value; done lives on this stack frame, and this wait keeps
  // it alive until the callback has used it.
  const messaging::Completion completion = done.get_future().get();
  if (completion.status != messaging::SendStatus::Answered) {
    std::cerr << "No answer from " << request.host << ":" << request.port << " to command "
              << request.commandId << ": " << StatusText(completion.status) << "\n";
    return 1;
  }
  const nlohmann::json out = {
      {"Parameter", GroupJson(completion.document.GetGroup(protocol::kParameterGroup))},
      {"Result", GroupJson(completion.document.GetGroup(protocol::kResultGroup))}};
  std::cout << out.dump(2) << "\n";
  return 0;
}

}  // namespace harlune::bench
