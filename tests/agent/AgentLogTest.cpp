#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <regex>

#include "agent/AgentLog.h"
#include "agent/AgentTime.h"
#include "tests/agent/AgentTestSupport.h"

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
  EXPECT_EQ(StartTimeText(SampleTime()), "04/03/2026 05:06:07");
}

TEST_F(AgentLogTest, LineBeginsWithABlankAndEndsWithCrLf) {
  EXPECT_EQ(FormatLogLine(SampleTime(), "Logging has been enabled"),
            " [2026-03-04 05:06:07.089 Debug] Logging has been enabled\r\n");
  EXPECT_EQ(FormatLogLine(SampleTime(), ""), " [2026-03-04 05:06:07.089 Debug] \r\n");
}

TEST_F(AgentLogTest, OpeningRecreatesTheFileEmptyWithMode0640) {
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
  log.WriteLine("nothing open: ignored");
}

}  // namespace
}  // namespace harlune::agent::test
