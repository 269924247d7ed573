#include <sstream>

#include "agent/CheckHandlers.h"
#include "agent/MemoryLoad.h"
#include "agent/ProcessorSampler.h"
#include "tests/checks/CheckTestSupport.h"

namespace harlune::agent::testing {
namespace {

namespace key = protocol::key;
using std::chrono::milliseconds;

struct CpuTimes {
  uint64_t user, system, idle, iowait;
};

// A /proc/stat text: the aggregate line, then one line per processor, then the other lines.
std::string StatText(const std::vector<CpuTimes>& processors) {
  CpuTimes sum{0, 0, 0, 0};
  std::ostringstream lines;
  for (std::size_t i = 0; i < processors.size(); ++i) {
    const auto& p = processors[i];
    sum = {sum.user + p.user, sum.system + p.system, sum.idle + p.idle, sum.iowait + p.iowait};
    lines << "cpu" << i << ' ' << p.user << " 0 " << p.system << ' ' << p.idle << ' ' << p.iowait << " 0 0 0 0 0\n";
  }
  std::ostringstream text;
  text << "cpu  " << sum.user << " 0 " << sum.system << ' ' << sum.idle << ' ' << sum.iowait << " 0 0 0 0 0\n"
       << lines.str() << "intr 123 4 5 6\nctxt 98765\nbtime 1700000000\nprocesses 4242\n";
  return text.str();
}

class ProcessorFixture : public ::testing::Test {
 protected:
  TempFolder folder_;
  std::filesystem::path stat_ = folder_ / "stat";
  ProcessorSampler sampler_{stat_, milliseconds(1)};
};

TEST_F(ProcessorFixture, FirstMeasurementComparesTwoRealSamples) {
  // Counters since boot that show a mostly busy past: compared with zero they would read 90 %.
  WriteFile(stat_, StatText({{9000, 0, 1000, 0}, {9000, 0, 1000, 0}}));
  EXPECT_EQ(sampler_.MeasureAverageUse(), 0);  // nothing changed between the two samples
}

TEST_F(ProcessorFixture, AveragesEachProcessorOverItsOwnTime) {
  const struct {
    std::vector<CpuTimes> after;
    int average;
  } cases[] = {
      {{{1050, 0, 1050, 0}, {1000, 0, 1100, 0}}, 25},   // 50 % and idle
      {{{1100, 0, 1000, 0}, {1000, 100, 1000, 0}}, 100},  // both fully busy
      {{{1000, 0, 1100, 0}, {1000, 0, 1000, 100}}, 0},  // idle and waiting for disks
      {{{1010, 0, 1020, 0}, {1020, 0, 1010, 0}}, 49},   // 33.3 % and 66.7 %, each truncated first
  };
  for (const auto& item : cases) {
    ProcessorSampler sampler(stat_, milliseconds(1));
    WriteFile(stat_, StatText({{1000, 0, 1000, 0}, {1000, 0, 1000, 0}}));
    sampler.MeasureAverageUse();
    WriteFile(stat_, StatText(item.after));
    EXPECT_EQ(sampler.MeasureAverageUse(), item.average);
  }
}

TEST_F(ProcessorFixture, UseIsClampedWhenCountersMisbehave) {
  WriteFile(stat_, StatText({{1000, 0, 1000, 0}, {1000, 0, 1000, 0}}));
  sampler_.MeasureAverageUse();
  // Processor 0: its idle time ran back (a counter reset); processor 1: its total ran back.
  WriteFile(stat_, StatText({{3000, 0, 10, 0}, {10, 0, 10, 0}}));
  const int average = sampler_.MeasureAverageUse();
  EXPECT_GE(average, 0);
  EXPECT_LE(average, 100);
  EXPECT_EQ(average, 50);  // 100 % and 0 %
}

TEST_F(ProcessorFixture, ManyProcessorsBeyondTheFirstBuffer) {
  std::vector<CpuTimes> before(160, {1000000000, 1000000000, 1000000000, 1000000000});
  WriteFile(stat_, StatText(before));
  ASSERT_GT(std::filesystem::file_size(stat_), 8192U);
  sampler_.MeasureAverageUse();
  std::vector<CpuTimes> after = before;
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (i % 2 == 0) after[i].user += 500;  // half of them fully busy
    else after[i].idle += 500;
  }
  WriteFile(stat_, StatText(after));
  EXPECT_EQ(sampler_.MeasureAverageUse(), 50);
}

TEST_F(ProcessorFixture, ChangedProcessorCountStartsAfresh) {
  WriteFile(stat_, StatText({{1000, 0, 1000, 0}}));
  sampler_.MeasureAverageUse();
  WriteFile(stat_, StatText({{5000, 0, 1000, 0}, {5000, 0, 1000, 0}, {5000, 0, 1000, 0}}));
  EXPECT_EQ(sampler_.MeasureAverageUse(), 0);  // compared with a fresh sample, not with the one processor
}

TEST_F(ProcessorFixture, HandlerLogsTheFigureOrTheError) {
  const struct {
    std::optional<std::string> content;
    std::optional<int64_t> answer;
    std::string logLine;
  } cases[] = {
      {StatText({{10, 0, 10, 0}}), 0, "CPUUseage returning to Admin = 0"},
      {std::nullopt, std::nullopt, "Error - Unable to open " + stat_.string() + ": No such file or directory"},
      {"cpu  1 2 3 4 5 6 7 8 9 10\nintr 1\n", std::nullopt,
       "Error - Unable to locate the processor lines in " + stat_.string()},
  };
  for (const auto& item : cases) {
    std::filesystem::remove(stat_);
    if (item.content) WriteFile(stat_, *item.content);
    ProcessorSampler sampler(stat_, milliseconds(1));
    RecordingAgent agent;
    messaging::CommandMessage message;
    CaptureCpuUse(agent, message, sampler);
    EXPECT_EQ(ResultOf(message, key::CPUUseage), item.answer);
    EXPECT_EQ(agent.Lines(), std::vector<std::string>{item.logLine});
  }
}

TEST(Processor, RealCountersGiveAPercentage) {
  RecordingAgent agent;
  for (int i = 0; i < 2; ++i) {
    messaging::CommandMessage message;
    cmdCaptureCPUUseageCmdCall(agent, message);
    ASSERT_TRUE(ResultOf(message, key::CPUUseage));
    EXPECT_GE(*ResultOf(message, key::CPUUseage), 0);
    EXPECT_LE(*ResultOf(message, key::CPUUseage), 100);
  }
}

std::string MeminfoText(uint64_t total, std::optional<uint64_t> available) {
  std::string text = "MemTotal:       " + std::to_string(total) + " kB\nMemFree:         123456 kB\n";
  if (available) text += "MemAvailable:   " + std::to_string(*available) + " kB\n";
  return text + "Buffers:          4242 kB\nCached:          99999 kB\n";
}

TEST(Memory, LoadIsTheUsedShareTruncated) {
  TempFolder folder;
  const auto meminfo = folder / "meminfo";
  const struct {
    uint64_t total, available;
    int load;
  } cases[] = {{16000000, 4000000, 75}, {16000000, 0, 100}, {3, 2, 33}, {1000, 1000, 0}, {1000, 5000, 0},
               {16318480, 16318479, 0}};
  for (const auto& item : cases) {
    WriteFile(meminfo, MeminfoText(item.total, item.available));
    EXPECT_EQ(MemoryLoadPercent(meminfo), item.load) << item.total << " " << item.available;
  }
}

TEST(Memory, UnreadableFiguresRaise) {
  TempFolder folder;
  const auto meminfo = folder / "meminfo";
  EXPECT_THROW(MemoryLoadPercent(meminfo), std::runtime_error);
  WriteFile(meminfo, MeminfoText(1000, std::nullopt));
  EXPECT_THROW(MemoryLoadPercent(meminfo), std::runtime_error);
  WriteFile(meminfo, MeminfoText(0, 0));
  EXPECT_THROW(MemoryLoadPercent(meminfo), std::runtime_error);
}

TEST(Memory, HandlerAnswersTheSystemLoad) {
  RecordingAgent agent;
  messaging::CommandMessage message;
  cmdCaptureMemoryUseageCmdCall(agent, message);
  ASSERT_TRUE(ResultOf(message, key::MemoryUseage));
  EXPECT_GE(*ResultOf(message, key::MemoryUseage), 0);
  EXPECT_LE(*ResultOf(message, key::MemoryUseage), 100);
  EXPECT_TRUE(agent.Lines().empty());
}

}  // namespace
}  // namespace harlune::agent::testing
