/*
 * Sets up, for each test, an agent daemon on a port the system picks, with STATE_DIRECTORY pointed
 * at a fresh temporary folder where its settings file and log land. It also provides a sender
 * whose completions turn into futures. StartDaemon must run first, because the send helpers,
 * RestartDaemon and the log readers all use daemon_. Blocking sends wait at most kAnswerWait and
 * fail the test instead of hanging. Status and ReportedLoggingFlag each read one answer key.
 */
#pragma once
// A real daemon on 127.0.0.1 and a free port with its agent folder in a temporary folder, and
// a real sender to talk to it.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "agent/HarluneAgentDaemon.h"
#include "platform/messaging/Sender.h"
#include "protocol/Protocol.h"
#include "tests/agent/AgentTestSupport.h"

namespace harlune::agent::test {

// Longer than the 15000 ms send timeout used below, so a sent command normally completes before a
// wait gives up.
inline constexpr std::chrono::seconds kAnswerWait{20};

// A sender of the agent's profile whose completions run on its own I/O thread.
inline messaging::SenderOptions TestSenderOptions() {
  messaging::SenderOptions options;
  options.profileId = protocol::ProfileIdentifier();
  return options;
}

// The messages of a log text, each line checked against the line format.
inline std::vector<std::string> LogMessages(const std::string& text) {
  static const std::regex line(R"( \[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} Debug\] ([^\r\n]*)\r\n)");
  std::vector<std::string> messages;
  std::size_t consumed = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
    // Each match must begin where the last one ended, so stray text between lines fails here. The
    // check after the loop catches text after the last line.
    EXPECT_EQ(static_cast<std::size_t>(it->position()), consumed) << "malformed log text: " << text;
    consumed = static_cast<std::size_t>(it->position() + it->length());
    messages.push_back((*it)[1]);
  }
  EXPECT_EQ(consumed, text.size()) << "malformed log text: " << text;
  return messages;
}

class AgentDaemonFixture : public ::testing::Test {
 protected:
  // Declared before state_, so the folder exists when the variable is set from it. Members are
  // destroyed in reverse order: sender_ and daemon_ go first, then the variable is restored, then
  // the folder is removed.
  TempDir temp_;
  ScopedEnv state_{"STATE_DIRECTORY", temp_.path().string()};
  std::unique_ptr<THarluneAgentDaemon> daemon_;
  messaging::Sender sender_{TestSenderOptions()};

  void TearDown() override {
    if (daemon_) daemon_->DataModuleStop();
  }

  void StartDaemon(std::span<const AgentCommand> checks = CheckCommands()) {
    // Port "0" leaves the choice to the system; ListeningPort reports the port taken.
    daemon_ = std::make_unique<THarluneAgentDaemon>("127.0.0.1", "0", checks);
    // Any stop request fails the test unless the test installs its own handler.
    daemon_->SetStopService([](AgentContext&) { ADD_FAILURE() << "the service was asked to stop"; });
    ASSERT_TRUE(daemon_->DataModuleStart());
    ASSERT_NE(daemon_->ListeningPort(), 0);
  }

  void RestartDaemon() {
    ASSERT_TRUE(daemon_->DataModuleStop());
    ASSERT_TRUE(daemon_->DataModuleStart());
  }

  // Sends without waiting; the future holds the completion.
  std::future<messaging::Completion> SendAsync(int32_t commandId, uint16_t port) {
    messaging::CommandMessage message;
    message.commandId = commandId;
    return SendAsync(std::move(message), port);
  }

  // Sends the command with one "Parameter" text (and "AgentId" 7) without waiting.
  std::future<messaging::Completion> SendAsync(int32_t commandId, std::string_view key, const std::string& value) {
    messaging::CommandMessage message;
    message.commandId = commandId;
    message.document.SetString(protocol::kParameterGroup, key, value);
    return SendAsync(std::move(message), daemon_->ListeningPort());
  }

  std::future<messaging::Completion> SendAsync(messaging::CommandMessage message, uint16_t port) {
    // Shared, so the completion callback keeps the promise alive; that callback may run on the
    // sender's thread after this function returns.
    auto promise = std::make_shared<std::promise<messaging::Completion>>();
    auto future = promise->get_future();
    // Every message carries AgentId 7, which the heartbeat test expects to get back.
    message.document.SetInt(protocol::kParameterGroup, protocol::key::AgentId, 7);
    sender_.Send("127.0.0.1", std::to_string(port), std::move(message), std::chrono::milliseconds(15000),
                 [promise](messaging::Completion completion) { promise->set_value(std::move(completion)); });
    return future;
  }

  messaging::Completion Send(int32_t commandId) { return Completed(SendAsync(commandId, daemon_->ListeningPort()), commandId); }

  messaging::Completion Send(int32_t commandId, std::string_view key, const std::string& value) {
    return Completed(SendAsync(commandId, key, value), commandId);
  }

  static messaging::Completion Completed(std::future<messaging::Completion> future, int32_t commandId) {
    if (future.wait_for(kAnswerWait) != std::future_status::ready) {
      ADD_FAILURE() << "no completion for command " << commandId;
      // A default Completion lets the callers' checks fail instead of blocking.
      return {};
    }
    return future.get();
  }

  std::string Status(int32_t commandId) {
    const messaging::Completion answer = Send(commandId);
    EXPECT_EQ(answer.status, messaging::SendStatus::Answered) << "command " << commandId;
    // The default makes a missing key show plainly in a failure message.
    return answer.document.ReadString(protocol::kResultGroup, protocol::key::LoggingStatus, "(absent)");
  }

  bool ReportedLoggingFlag() {
    const messaging::Completion answer = Send(protocol::cmd::GetAgentVersion);
    EXPECT_EQ(answer.status, messaging::SendStatus::Answered);
    EXPECT_EQ(answer.document.ReadString(protocol::kResultGroup, protocol::key::AgentVersion, ""), "2.0.1");
    // Checked apart from the value, since a missing key would read as the false default.
    EXPECT_TRUE(answer.document.HasKey(protocol::kResultGroup, protocol::key::AgentLogEnabled));
    return answer.document.ReadBool(protocol::kResultGroup, protocol::key::AgentLogEnabled, false);
  }

  std::filesystem::path SettingsFile() const { return temp_.path() / "HarluneAgent.cfg"; }
  std::vector<std::string> LogLines() const { return LogMessages(ReadText(temp_.path() / "Harlune Agent.log")); }
};

}  // namespace harlune::agent::test
