/*
 * Fetches the address named in the command and answers yes when the status code lies between 100
 * and 299 inclusive. It logs the address without credentials, then the code and text received.
 */
#include "agent/WebsiteCheck.h"

#include "agent/CheckDocument.h"
#include "agent/CheckHandlers.h"
#include "platform/net/HttpGet.h"

namespace harlune::agent {

void TestWebsite(AgentContext& agent, messaging::CommandMessage& message, std::chrono::milliseconds timeout) {
  const std::string url = ReadParameter(message, protocol::key::Website);
  agent.Log("Checking website: " + platform::UrlWithoutCredentials(url));
  const platform::HttpStatus status = platform::HttpGet(url, timeout);
  agent.Log("Website response code: " + std::to_string(status.code) + " - response string: " + status.text);
  // Code 0, which the header gives for a site that never answered, falls outside the range and
  // answers no.
  WriteResult(message, protocol::key::WebsiteReplied, YesNo(status.code >= 100 && status.code <= 299));
}

void cmdTestWebsiteCmdCall(AgentContext& agent, messaging::CommandMessage& message) {
  TestWebsite(agent, message, kWebsiteTimeout);
}

}  // namespace harlune::agent
