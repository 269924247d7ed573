/*
 * Checks the agent log: its fixed time texts, the form of one line, how Open recreates the file,
 * refusal of links and other non-plain files, escaping of control characters, and starting over
 * once the file reaches its size limit. The fixture sets TZ to UTC before SetUp calls tzset, so
 * local-time formatting yields the expected strings.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <regex>

#include "agent/AgentLog.h"
#include "agent/AgentTime.h"
#include "tests/agent/AgentDaemonFixture.h"

namespace harlune::agent::test {
namespace {

using std::chrono::system_clock;

// 2026-03-04 05:06:07.089 UTC
system_clock::time_point SampleTime() {
  return system_clock::from_time_t(1772600767) + std::chrono::milliseconds(89);
}

class AgentLogTest : public ::testing::Test {
 protected:
  ScopedEnv utc_{"TZ", "UTC"};
  TempDir temp_;
  std::filesystem::path path_ = temp_.path() / kLogFileName;

  void SetUp() override { ::tzset(); }
  void TearDown() override { ::tzset(); }
};

TEST_F(AgentLogTest, TimeTextsHaveTheirFixedForms) {
  EXPECT_EQ(LogTimeStamp(SampleTime()), "2026-03-04 05:06:07.089");
  // For the same instant, the log stamp is year-month-day with three digits of milliseconds, while
  // the start time is day/month/year to the second.
  EXPECT_EQ(StartTimeText(SampleTime()), "04/03/2026 05:06:07");
}

TEST_F(AgentLogTest, LineBeginsWithABlankAndEndsWithCrLf) {
  EXPECT_EQ(FormatLogLine(SampleTime(), "Logging has been enabled"),
            " [2026-03-04 05:06:07.089 Debug] Logging has been enabled\r\n");
  EXPECT_EQ(FormatLogLine(SampleTime(), ""), " [2026-03-04 05:06:07.089 Debug] \r\n");
}

TEST_F(AgentLogTest, OpeningRecreatesTheFileEmptyWithMode0640) {
  // The file gets old contents and mode 0666 first, so an empty file with mode 0640 afterwards
  // shows that Open replaced both.
  WriteText(path_, "old contents of the last run\r\n");
  ::chmod(path_.c_str(), 0666);
  AgentLog log;
  log.Open(path_);
  EXPECT_EQ(ReadText(path_), "");
  struct stat info {};
  ASSERT_EQ(::stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  log.WriteLine("first");
  log.WriteLine("second");
  const std::regex twoLines(R"( \[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} Debug\] first\r\n)"
                            R"( \[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} Debug\] second\r\n)");
  EXPECT_TRUE(std::regex_match(ReadText(path_), twoLines)) << ReadText(path_);
}

TEST_F(AgentLogTest, RefusesASymbolicLinkAndLeavesItsTargetAlone) {
  const auto target = temp_.path() / "target";
  WriteText(target, "precious");
  // The log path is a symbolic link to another file; Open must fail without truncating or writing
  // through it, which the final read of target confirms.
  std::filesystem::create_symlink(target, path_);
  AgentLog log;
  EXPECT_THROW(
      {
        try {
          log.Open(path_);
        } catch (const std::runtime_error& error) {
          EXPECT_EQ(std::string(error.what()), "Unable to open log file " + path_.string() + " (it is a symbolic link)");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_EQ(ReadText(target), "precious");
}

TEST_F(AgentLogTest, RefusesWhatIsNotAPlainFileAndAMissingFolder) {
  ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
  AgentLog log;
  EXPECT_THROW(log.Open(path_), std::runtime_error);  // a FIFO neither hangs nor is written
  EXPECT_THROW(log.Open(temp_.path() / "missing" / kLogFileName), std::runtime_error);
  // After both opens failed no file is open, and WriteLine must return quietly instead of
  // throwing.
  log.WriteLine("nothing open: ignored");
}

TEST_F(AgentLogTest, ControlCharactersOfATextAreEscapedSoItStaysOneLine) {
  const struct {
    std::string text;
    std::string written;
  } cases[] = {
      {"a\r\n [2026-01-01 00:00:00.000 Debug] forged", "a\\r\\n [2026-01-01 00:00:00.000 Debug] forged"},
      {"\x1b[2Jcleared\x07", "\\x1b[2Jcleared\\x07"},
      {"tab\there", "tab\\there"},
      {std::string("nul\0byte", 8) + "\x7f", "nul\\x00byte\\x7f"},
      {"Gr\xc3\xbc\xc3\x9f" "e C:\\Temp", "Gr\xc3\xbc\xc3\x9f" "e C:\\Temp"},  // UTF-8 and backslashes stay
  };
  // Each control byte becomes a visible escape (\r, \n, \t, or \x with two hex digits), so a text
  // holding a line break cannot forge a second log line; bytes of 0x80 and up and backslashes pass
  // unchanged.
  for (const auto& item : cases) {
    EXPECT_EQ(FormatLogLine(SampleTime(), item.text), " [2026-03-04 05:06:07.089 Debug] " + item.written + "\r\n")
        << item.written;
  }
}

TEST_F(AgentLogTest, AFullLogStartsOverWithALineSayingSo) {
  constexpr std::size_t kLimit = 400;
  // Each line here is 33 bytes of prefix, about 15 of text and 2 of CRLF, so a 400-byte limit
  // holds only about eight lines.
  AgentLog log(kLimit);
  log.Open(path_);
  const std::string startOver = "Log file started over: it had reached its limit of 400 bytes";
  const struct {
    int lines;
    std::size_t startOvers;
  } cases[] = {{3, 0}, {20, 1}, {50, 1}};
  // Each case reopens the file empty. Three lines take about 147 bytes and stay under the limit;
  // 20 and 50 lines overflow it, and either way the file ends with one start-over line first, then
  // the newest entries.
  for (const auto& item : cases) {
    log.Open(path_);
    for (int i = 0; i < item.lines; ++i) log.WriteLine("entry number " + std::to_string(i));
    const std::string text = ReadText(path_);
    EXPECT_LE(text.size(), kLimit);
    const auto messages = LogMessages(text);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "entry number " + std::to_string(item.lines - 1));
    // The start-over line must lead the file when the limit was reached and be absent otherwise;
    // counting it shows that repeated overflows never pile up several of them.
    EXPECT_EQ(messages.front() == startOver, item.startOvers == 1) << messages.front();
    EXPECT_EQ(static_cast<std::size_t>(std::count(messages.begin(), messages.end(), startOver)), item.startOvers);
  }
}

}  // namespace
}  // namespace harlune::agent::test
