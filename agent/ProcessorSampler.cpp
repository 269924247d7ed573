/*
 * Measures average processor use by comparing two readings of the kernel's cumulative time
 * counters. Each sample reads the whole counters file into a reused buffer and parses every cpu
 * line into idle and total ticks. It keeps the per-processor entries followed by the aggregate;
 * the newest sample becomes current_ and the one before it previous_. MeasureAverageUse holds the
 * mutex through sampling and computing. When there is no comparable earlier sample, it sleeps
 * firstInterval_ and samples again.
 */
#include "agent/ProcessorSampler.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "agent/CheckDocument.h"
#include "agent/CheckHandlers.h"
#include "platform/system/SystemError.h"

namespace harlune::agent {

namespace {

constexpr std::size_t kInitialBufferSize = 8192;
constexpr std::size_t kBufferGrowth = 4096;
constexpr std::size_t kCountedFields = 8;  // user nice system idle iowait irq softirq steal (guest is inside user)
constexpr std::size_t kIdleField = 3;
constexpr std::size_t kIoWaitField = 4;

// Owns one read-only descriptor; the constructor throws on failure, so the destructor only closes
// a descriptor that was opened.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) throw std::runtime_error("Unable to open " + path.string() + ": " + platform::SystemErrorText(errno));
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile() { ::close(fd_); }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Parses "cpuN v1 v2 ..." (or the aggregate "cpu v1 ..."); false for any other line.
bool ParseCpuLine(std::string_view line, bool& aggregate, std::array<uint64_t, kCountedFields>& fields) {
  if (!line.starts_with("cpu")) return false;
  const auto nameEnd = line.find(' ');
  if (nameEnd == std::string_view::npos) return false;
  // The text between "cpu" and the first space must be all digits. For "cpu7" it is "7", a
  // per-processor line; an empty one marks the aggregate line.
  const std::string_view suffix = line.substr(3, nameEnd - 3);
  if (!std::all_of(suffix.begin(), suffix.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  aggregate = suffix.empty();
  fields.fill(0);
  const char* position = line.data() + nameEnd;
  const char* end = line.data() + line.size();
  // A line with fewer than eight numbers, or with a token that is not a number, leaves the
  // remaining fields at zero instead of failing.
  for (auto& field : fields) {
    while (position < end && *position == ' ') ++position;
    const auto [next, error] = std::from_chars(position, end, field);
    if (error != std::errc()) break;
    position = next;
  }
  return true;
}

}  // namespace

ProcessorSampler::ProcessorSampler(std::filesystem::path statPath, std::chrono::milliseconds firstInterval)
    : statPath_(std::move(statPath)), firstInterval_(firstInterval), buffer_(kInitialBufferSize, '\0') {}

void ProcessorSampler::ReadCountersFile() {
  const ReadOnlyFile file(statPath_);
  bufferUsed_ = 0;
  for (;;) {
    // Reads until end of file and grows the buffer by 4096 bytes whenever it fills, so a file
    // longer than 8192 bytes is still read whole.
    if (bufferUsed_ == buffer_.size()) buffer_.resize(buffer_.size() + kBufferGrowth, '\0');
    const ssize_t count = ::read(file.fd(), buffer_.data() + bufferUsed_, buffer_.size() - bufferUsed_);
    // EINTR retries the same read; any other failure throws, and ReadOnlyFile closes the
    // descriptor.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throw std::runtime_error("Unable to read " + statPath_.string() + ": " + platform::SystemErrorText(errno));
    if (count == 0) return;
    bufferUsed_ += static_cast<std::size_t>(count);
  }
}

bool ProcessorSampler::SampleProcessorTimes() {
  ReadCountersFile();
  fresh_.clear();
  Times aggregateTimes;
  bool haveAggregate = false;
  std::string_view text(buffer_.data(), bufferUsed_);
  while (!text.empty()) {
    const auto lineEnd = text.find('\n');
    const std::string_view line = text.substr(0, lineEnd);
    // A last line without a newline is still parsed and consumes the rest of the text.
    text.remove_prefix(lineEnd == std::string_view::npos ? text.size() : lineEnd + 1);
    bool aggregate = false;
    std::array<uint64_t, kCountedFields> fields{};
    if (!ParseCpuLine(line, aggregate, fields)) continue;
    Times times;
    // Iowait counts as idle, so a processor that only waits on input and output reads as 0 percent
    // busy.
    times.idle = fields[kIdleField] + fields[kIoWaitField];
    for (const uint64_t value : fields) times.total += value;
    if (aggregate) {
      aggregateTimes = times;
      haveAggregate = true;
    } else {
      fresh_.push_back(times);
    }
  }
  if (fresh_.empty() || !haveAggregate) {
    throw std::runtime_error("Unable to locate the processor lines in " + statPath_.string());
  }
  fresh_.push_back(aggregateTimes);  // the total instance comes last
  // Sizes differ on the first sample (current_ is empty) or when the processor count changed. Then
  // previous_ becomes the new sample itself, so every use computes as zero until the next sample.
  const bool comparable = fresh_.size() == current_.size();
  previous_ = comparable ? current_ : fresh_;
  // The swap leaves the older sample in fresh_, which the next sample clears and refills, reusing
  // its storage.
  current_.swap(fresh_);
  return comparable;
}

double ProcessorSampler::ProcessorUsage(std::size_t instance) const {
  const Times& now = current_[instance];
  const Times& before = previous_[instance];
  // Counters that did not move, or went backwards, give zero use instead of dividing by zero or
  // wrapping.
  if (now.total <= before.total) return 0.0;
  const double elapsed = static_cast<double>(now.total - before.total);
  // For example, total rising by 1000 with idle rising by 250 gives 1 - 250/1000 = 0.75.
  const double idle = now.idle >= before.idle ? static_cast<double>(now.idle - before.idle) : 0.0;
  return std::clamp(1.0 - idle / elapsed, 0.0, 1.0);
}

int ProcessorSampler::MeasureAverageUse() {
  const std::lock_guard<std::mutex> guard(lock_);
  // If the second sample is again incomparable, the use is computed against itself and comes out
  // zero.
  if (!SampleProcessorTimes()) {
    std::this_thread::sleep_for(firstInterval_);
    SampleProcessorTimes();
  }
  // Subtracting one leaves out the aggregate entry at the end. At least one processor remains,
  // since SampleProcessorTimes throws when it found no per-processor line.
  const std::size_t processors = current_.size() - 1;
  int64_t sum = 0;
  for (std::size_t instance = 0; instance < processors; ++instance) {
    // Each share is truncated before summing: 0.757 counts as 75, and shares of 75, 50 and 0
    // average to 125/3, truncated to 41.
    sum += static_cast<int64_t>(ProcessorUsage(instance) * 100.0);
  }
  return static_cast<int>(sum / static_cast<int64_t>(processors));
}

ProcessorSampler& SharedProcessorSampler() {
  // Built on first use with /proc/stat and 100 ms. Its samples persist between commands, so a
  // later measurement compares with the previous command's sample instead of sleeping.
  static ProcessorSampler sampler;
  return sampler;
}

void CaptureCpuUse(AgentContext& agent, messaging::CommandMessage& message, ProcessorSampler& sampler) {
  try {
    const int average = sampler.MeasureAverageUse();
    agent.Log("CPUUseage returning to Admin = " + std::to_string(average));
    WriteResult(message, protocol::key::CPUUseage, average);
  } catch (const std::exception& error) {
    agent.Log(std::string("Error - ") + error.what());
  }
}

void cmdCaptureCPUUseageCmdCall(AgentContext& agent, messaging::CommandMessage& message) {
  CaptureCpuUse(agent, message, SharedProcessorSampler());
}

}  // namespace harlune::agent
