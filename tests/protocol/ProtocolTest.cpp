/*
 * Checks the protocol's shared helpers against the command table: the profile identifier keeps its
 * urn shape, kCommands has each id once and no 5, and each action type maps to its command.
 */
#include <gtest/gtest.h>

#include <set>

#include "protocol/Protocol.h"

using namespace harlune::protocol;

TEST(Protocol, ProfileIdentifierHasTheUrnShape) {
  const std::string id = ProfileIdentifier();
  // rfind from position 0 can only match at the start, so this is a starts-with test.
  EXPECT_EQ(id.rfind("urn:", 0), 0u);
  EXPECT_EQ(id.substr(id.size() - 8), ":harlune");
  // Something must stand between "urn:" and ":harlune".
  EXPECT_GT(id.size(), std::string("urn::harlune").size());
}

TEST(Protocol, CommandTableHasEveryIdOnceAndNoTypeFive) {
  std::set<int32_t> ids;
  for (const CommandInfo& c : kCommands) EXPECT_TRUE(ids.insert(c.id).second) << c.id;
  EXPECT_EQ(ids, (std::set<int32_t>{1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 101, 102, 103, 104}));
  EXPECT_FALSE(FindCommand(5).has_value());
  EXPECT_EQ(FindCommand(cmd::CaptureFileAge)->answerKey, key::FileAge);
  EXPECT_EQ(FindCommand(cmd::CaptureDiskFree)->answerKind, AnswerKind::Measure);
}

TEST(Protocol, ActionCommandIdsFollowTheActionType) {
  EXPECT_EQ(ActionCommandId(action::GetVersion), cmd::GetAgentVersion);
  EXPECT_EQ(ActionCommandId(action::ShutdownForUpgrade), cmd::ShutdownAgent);
  EXPECT_FALSE(IsActionType(0));
  EXPECT_TRUE(IsActionType(4));
  EXPECT_FALSE(IsActionType(5));
}
