// The small record dialogs' OK tests and copy-back: agent, filter, console PC, database wizard.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/core/FieldColumns.h"
#include "console/core/RecordDialogRules.h"

namespace harlune::core {
namespace {

// ASSERT_TRUE leaves only this helper when there is no result, and the calling loop goes on with
// its next case.
void ExpectFailure(const TCheckResult& result, const std::string& message, const std::string& focus) {
  ASSERT_TRUE(result.has_value()) << "expected: " << message;
  EXPECT_EQ(result->Message, message);
  EXPECT_EQ(result->Focus, focus);
}

// Modes 0 to 3 map to their own captions; any other mode, such as -1, falls back to "Agent
// Properties".
TEST(AgentDialogRules, CaptionFollowsTheMode) {
  const std::pair<int, const char*> cases[] = {
      {0, "Add Agent"}, {1, "Edit Agent"}, {2, "Copy Agent"}, {3, "Agent Properties"}, {-1, "Agent Properties"}};
  for (const auto& [mode, caption] : cases) EXPECT_EQ(AgentDialogCaption(mode), caption) << mode;
}

TEST(AgentDialogRules, KnownAsMustHoldMoreThanBlanks) {
  // Tabs count as blanks too, so each of these fails the Known As check.
  for (const char* knownAs : {"", "   ", "\t \t"}) {
    ExpectFailure(CheckAgentFields({"PC1", knownAs, ""}), "Please enter how this Agent is to be know as", "edtKnownAs");
  }
  EXPECT_FALSE(CheckAgentFields({"PC1", " Front desk ", ""}));
}

// Only the three text fields are copied, each trimmed; the Id set beforehand is left untouched.
TEST(AgentDialogRules, CopyBackTrimsEveryField) {
  model::THLAgent agent;
  agent.Id = 7;
  ApplyAgentFields({" PC1 ", "  Front desk ", " 00-11-22-33-44-55 "}, agent);
  EXPECT_EQ(agent.Id, 7);
  EXPECT_EQ(agent.AgentName, "PC1");
  EXPECT_EQ(agent.KnownAs, "Front desk");
  EXPECT_EQ(agent.MACAddress, "00-11-22-33-44-55");
}

TEST(FilterDialogRules, BlankFilterIsRefusedAndTheRestTrimmed) {
  ExpectFailure(CheckFilterText("  "), "Please make sure you enter a filter...", "edtFilter");
  EXPECT_FALSE(CheckFilterText(" disk "));
  model::THLFilter filter;
  ApplyFilterText(" disk ", filter);
  EXPECT_EQ(filter.FilterStr, "disk");
}

TEST(AdminPCDialogRules, NameIsRequiredAndFlagsAreCopied) {
  ExpectFailure(CheckAdminPCFields({" ", true, true}), "Please make sure you enter a PC Name...", "edtPCName");
  model::THLAdminPC pc;
  ApplyAdminPCFields({" DESK1 ", true, false}, pc);
  EXPECT_EQ(pc.PCName, "DESK1");
  EXPECT_TRUE(pc.IsMaster);
  EXPECT_FALSE(pc.CanReadWrite);
}

// Each stored text fits its column: the limit itself passes, one byte more is refused with the
// field's name and limit (a two-byte letter at the end makes it one more).
TEST(RecordDialogRules, TextsLongerThanTheirColumnsAreRefused) {
  // Holds limit characters but limit + 1 bytes; for PC Name, 19 'x' and the letter make 21 bytes
  // in 20 characters.
  const auto over = [](std::size_t limit) { return std::string(limit - 1, 'x') + "\xC3\xA9"; };
  struct Case {
    const char* focus;
    const char* caption;
    std::size_t limit;
    std::function<TCheckResult(const std::string&)> check;
  };
  const Case cases[] = {
      {"edtKnownAs", "Known as", 100, [](const std::string& t) { return CheckAgentFields({"PC1", t, ""}); }},
      {"edtMACAddress", "MAC Address", 30, [](const std::string& t) { return CheckAgentFields({"PC1", "PC1", t}); }},
      {"edtFilter", "Filter", 255, [](const std::string& t) { return CheckFilterText(t); }},
      {"edtPCName", "PC Name", 20, [](const std::string& t) { return CheckAdminPCFields({t, false, true}); }},
  };
  for (const Case& c : cases) {
    // A text of exactly limit bytes, padded with one blank on each side, passes because the check
    // trims before it measures.
    EXPECT_FALSE(c.check(" " + std::string(c.limit, 'x') + " ")) << c.focus;
    ExpectFailure(c.check(over(c.limit)), FieldTooLongText(c.caption, c.limit, c.limit + 1), c.focus);
  }
}

// The wizard's failure has an empty focus, so no control is given focus.
TEST(DatabaseWizardRules, OneOptionMustBeChosen) {
  ExpectFailure(CheckDatabaseWizardChoice(false, false),
                "Please select whether you wish to create a new, or connect to an existing database", "");
  EXPECT_FALSE(CheckDatabaseWizardChoice(true, false));
  EXPECT_FALSE(CheckDatabaseWizardChoice(false, true));
}

TEST(DialogCheck, TrimAndLowerCase) {
  EXPECT_EQ(TrimField(" \t a b \r\n"), "a b");
  EXPECT_EQ(TrimField("   "), "");
  // Only ASCII letters are lowered; the other letters stay as they are.
  EXPECT_EQ(LowerAsciiLetters("AnNa-ÄÖ"), "anna-ÄÖ");
}

}  // namespace
}  // namespace harlune::core
