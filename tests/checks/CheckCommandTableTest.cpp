/*
 * Checks the agent's table of check commands against the protocol's command list, then sends one
 * real file size check to a running agent over TCP. The second test points STATE_DIRECTORY at a
 * temporary folder and starts the daemon on port 0. It reads back the port the daemon listens on,
 * and blocks on a promise that the sender's completion callback fulfils.
 */
#include <future>
#include <set>

#include "agent/CommandTable.h"
#include "agent/HarluneAgentDaemon.h"
#include "platform/messaging/Sender.h"
#include "tests/checks/CheckTestSupport.h"

namespace harlune::agent::testing {
namespace {

TEST(CheckCommandTable, HoldsEveryCheckOnceWithItsComponentName) {
  std::set<int32_t> ids;
  for (const auto& command : CheckCommands()) {
    // insert returns false for an id already seen, which flags a duplicate entry.
    EXPECT_TRUE(ids.insert(command.id).second) << command.id;
    const auto info = protocol::FindCommand(command.id);
    ASSERT_TRUE(info) << command.id;
    // Each component name is "cmd" followed by the protocol's name for that id.
    EXPECT_EQ(command.component, "cmd" + std::string(info->name));
    EXPECT_NE(command.handler, nullptr);
  }
  // Comparing the exact set also catches an id missing from the table.
  EXPECT_EQ(ids, (std::set<int32_t>{1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16}));
}

// One check through the real agent and the wire: the request's keys come back with the answer.
TEST(CheckCommandTable, TheAgentAnswersAFileSizeCheckOverTcp) {
  TempFolder state;
  ::setenv("STATE_DIRECTORY", state.path().c_str(), 1);
  WriteFileOfSize(state / "two-kb.bin", 2048);
  THarluneAgentDaemon daemon("127.0.0.1", "0");
  ASSERT_TRUE(daemon.DataModuleStart());
  messaging::Sender sender(messaging::SenderOptions{protocol::ProfileIdentifier(), {}, 1024 * 1024, {}});
  auto message = MessageWith(protocol::cmd::FileSize, protocol::key::FileToCheckSizeFor, (state / "two-kb.bin").string());
  std::promise<messaging::Completion> done;
  sender.Send("127.0.0.1", std::to_string(daemon.ListeningPort()), std::move(message), std::chrono::seconds(30),
              [&done](messaging::Completion completion) { done.set_value(std::move(completion)); });
  // get blocks until the completion callback has run.
  const auto completion = done.get_future().get();
  daemon.DataModuleStop();
  ASSERT_EQ(completion.status, messaging::SendStatus::Answered);
  // 2048 bytes are 2 whole kilobytes and 0 whole megabytes; -1 would show the key was absent.
  EXPECT_EQ(completion.document.ReadInt(protocol::kResultGroup, protocol::key::FileSizeKb, -1), 2);
  EXPECT_EQ(completion.document.ReadInt(protocol::kResultGroup, protocol::key::FileSizeMb, -1), 0);
}

}  // namespace
}  // namespace harlune::agent::testing
