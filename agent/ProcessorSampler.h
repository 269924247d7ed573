#pragma once
// Processor use from the kernel's per-processor time counters (/proc/stat).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "agent/AgentContext.h"
#include "platform/messaging/CommandMessage.h"

namespace harlune::agent {

class ProcessorSampler {
 public:
  // statPath: the counters file; firstInterval: the gap between the two samples of a first
  // measurement, when there is no earlier sample to compare with.
  explicit ProcessorSampler(std::filesystem::path statPath = "/proc/stat",
                            std::chrono::milliseconds firstInterval = std::chrono::milliseconds(100));

  // The average use in whole percent over the processors (each processor's use truncated, the sum
  // divided truncating). The instances are the per-processor lines followed by the total over all of
  // them, which the average leaves out. Compares with the previous measurement's sample; one
  // measurement at a time. Raises when the file cannot be read or holds no per-processor line.
  int MeasureAverageUse();

 private:
  struct Times {
    uint64_t idle = 0;   // idle and waiting for input and output
    uint64_t total = 0;  // every kind of time of that processor
  };

  // Takes a sample; false when there is no earlier sample of the same processors to compare with.
  bool SampleProcessorTimes();
  void ReadCountersFile();
  double ProcessorUsage(std::size_t instance) const;

  const std::filesystem::path statPath_;
  const std::chrono::milliseconds firstInterval_;
  std::mutex lock_;
  std::string buffer_;  // kept between samples; grows, never shrinks
  std::size_t bufferUsed_ = 0;
  std::vector<Times> fresh_;
  std::vector<Times> current_;
  std::vector<Times> previous_;
};

// The agent's one sampler over /proc/stat.
ProcessorSampler& SharedProcessorSampler();

// Command 8 with the given sampler: writes "CPUUseage", or logs "Error - " + the reason and writes nothing.
void CaptureCpuUse(AgentContext& agent, messaging::CommandMessage& message, ProcessorSampler& sampler);

}  // namespace harlune::agent
