/*
 * Checks that THLAgentCB reads and writes the LoggingEnabled entry of the [General] section in its
 * settings file in the agent folder. Reading turns logging on only when the value's first
 * character is 1, and off for any other non-empty value. It keeps the current value when the file,
 * section, entry or value is missing, matches names regardless of case, and accepts CRLF and a
 * byte-order mark. Writing changes only that value, keeps other lines and a leading mark, and
 * creates a minimal file when none exists.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "agent/HLAgentCB.h"
#include "tests/agent/AgentTestSupport.h"

namespace harlune::agent::test {
namespace {

class HLAgentCBTest : public ::testing::Test {
 protected:
  TempDir temp_;
  // Points the agent folder at the temporary folder, which is where file_ lies and where both
  // ReadSettings and WriteSettings look.
  ScopedEnv state_{"STATE_DIRECTORY", temp_.path().string()};
  std::filesystem::path file_ = temp_.path() / kSettingsFileName;
};

TEST_F(HLAgentCBTest, ReadsOnlyAFirstCharacterOneAsOnAndKeepsTheValueWhenAbsent) {
  struct Case {
    std::optional<std::string> fileText;  // nothing: no file at all
    bool before;
    bool after;
  };
  const Case cases[] = {
      {std::nullopt, false, false},
      {std::nullopt, true, true},
      {"[General]\nLoggingEnabled=1\n", false, true},
      {"[General]\nLoggingEnabled=0\n", true, false},
      {"[General]\nLoggingEnabled=10\n", false, true},
      {"[General]\nLoggingEnabled=true\n", true, false},
      {"[General]\nLoggingEnabled=True\n", false, false},
      {"[General]\nLoggingEnabled=\n", true, true},
      {"[General]\nLoggingEnabled=\n", false, false},
      {"[General]\nOther=1\n", true, true},
      {"[Other]\nLoggingEnabled=1\n", false, false},
      {"[general]\r\nloggingenabled=1\r\n", false, true},
      {"\xEF\xBB\xBF[General]\r\nLoggingEnabled=1\r\n", false, true},  // saved with a byte-order mark
  };
  for (const Case& c : cases) {
    // Removed first so that a case with no file does not read the previous case's file.
    std::filesystem::remove(file_);
    if (c.fileText) WriteText(file_, *c.fileText);
    THLAgentCB settings;
    settings.LoggingEnabled = c.before;
    settings.ReadSettings();
    EXPECT_EQ(settings.LoggingEnabled, c.after) << c.fileText.value_or("(no file)") << " before " << c.before;
  }
}

TEST_F(HLAgentCBTest, StartsOff) { EXPECT_FALSE(THLAgentCB{}.LoggingEnabled); }

TEST_F(HLAgentCBTest, WritesOneOrZeroAndKeepsTheOtherEntriesAndComments) {
  WriteText(file_, "; written by hand\n[General]\n# logging for the support case\nLoggingEnabled=true\nComment=kept\n[Extra]\nKey=also kept\n");
  THLAgentCB settings;
  settings.LoggingEnabled = true;
  // The written value is 1 or 0, so the hand-written "true" becomes "1" while comments and other
  // entries keep their places.
  settings.WriteSettings();
  EXPECT_EQ(ReadText(file_),
            "; written by hand\n[General]\n# logging for the support case\nLoggingEnabled=1\nComment=kept\n[Extra]\nKey=also kept\n");
  settings.LoggingEnabled = false;
  settings.WriteSettings();
  THLAgentCB reread;
  reread.LoggingEnabled = true;
  reread.ReadSettings();
  EXPECT_FALSE(reread.LoggingEnabled);

  // Without a file, writing creates one holding only the section and the entry.
  std::filesystem::remove(file_);
  settings.WriteSettings();
  EXPECT_EQ(ReadText(file_), "[General]\nLoggingEnabled=0\n");
}

TEST_F(HLAgentCBTest, KeepsAByteOrderMarkOnWriting) {
  WriteText(file_, "\xEF\xBB\xBF[General]\nLoggingEnabled=0\n");
  THLAgentCB settings;
  settings.LoggingEnabled = true;
  settings.WriteSettings();
  EXPECT_EQ(ReadText(file_), "\xEF\xBB\xBF[General]\nLoggingEnabled=1\n");
}

TEST_F(HLAgentCBTest, AFolderThatCannotBeCreatedFailsBothWays) {
  WriteText(temp_.path() / "file", "");
  ScopedEnv blocked("STATE_DIRECTORY", (temp_.path() / "file" / "agent").string());
  THLAgentCB settings;
  for (int pass = 0; pass < 2; ++pass) {
    try {
      // Both reading and writing need the agent folder, so each throws when a regular file stands
      // where a parent folder must be; only the start of the message is compared, because the rest
      // is the system text.
      pass == 0 ? settings.ReadSettings() : settings.WriteSettings();
      FAIL() << "no error";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()).rfind("Unable to create directory " + temp_.path().string(), 0), 0u)
          << error.what();
    }
  }
}

}  // namespace
}  // namespace harlune::agent::test
