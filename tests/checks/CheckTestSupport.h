/*
 * Check tests share these helpers: file writers that create parent folders, a RecordingAgent, and
 * builders that put one parameter into a command message and read one integer result back. The
 * RecordingAgent keeps its log lines in memory behind a mutex and owns a temporary folder of its
 * own. A test builds a message with MessageWith and passes it, with a RecordingAgent, to a
 * handler. It then inspects the answer with ResultOf and the log with Lines or Logged.
 */
#pragma once
// Shared pieces of the check tests: a temporary folder, a recording agent, message helpers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "agent/AgentContext.h"
#include "platform/messaging/CommandMessage.h"
#include "protocol/Protocol.h"
#include "tests/fixtures/TempFolder.h"

namespace harlune::agent::testing {

using harlune::testing::TempFolder;

inline void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  // The stream is a temporary, so the file is flushed and closed at the end of this statement; a
  // failed write is not reported.
  std::ofstream(path, std::ios::binary) << content;
}

inline void WriteFileOfSize(const std::filesystem::path& path, std::size_t bytes) {
  // Every byte is 'x'; only the length matters to the size checks.
  WriteFile(path, std::string(bytes, 'x'));
}

// An agent whose log lines are kept in memory and whose folder is a temporary one.
class RecordingAgent : public AgentContext {
 public:
  void Log(const std::string& text) override {
    const std::lock_guard<std::mutex> guard(lock_);
    lines_.push_back(text);
  }
  std::filesystem::path AgentFolder() const override { return folder_.path(); }
  TargetCalls& BlockingCalls() override { return calls_; }

  std::vector<std::string> Lines() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return lines_;
  }
  // Compares whole lines; Lines takes a copy under the lock, so the search runs without holding
  // it.
  bool Logged(const std::string& text) const {
    for (const auto& line : Lines()) {
      if (line == text) return true;
    }
    return false;
  }
  // Lists only the top level of the folder, in the order the directory iterator yields, which is
  // unspecified.
  std::vector<std::filesystem::path> FolderEntries() const {
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) entries.push_back(entry.path());
    return entries;
  }

 private:
  TempFolder folder_;
  TargetCalls calls_;  // its own, so that a forked child never shares one with its parent
  mutable std::mutex lock_;
  std::vector<std::string> lines_;
};

inline messaging::CommandMessage MessageWith(int32_t commandId, std::string_view key, const std::string& value) {
  messaging::CommandMessage message;
  message.commandId = commandId;
  message.document.SetString(protocol::kParameterGroup, key, value);
  return message;
}

inline messaging::CommandMessage MessageWith(int32_t commandId, std::string_view key, int64_t value) {
  messaging::CommandMessage message;
  message.commandId = commandId;
  message.document.SetInt(protocol::kParameterGroup, key, value);
  return message;
}

inline std::optional<int64_t> ResultOf(const messaging::CommandMessage& message, std::string_view key) {
  // A missing key gives nullopt, keeping it apart from a stored 0; the -999 default cannot be
  // returned once HasKey has passed.
  if (!message.document.HasKey(protocol::kResultGroup, key)) return std::nullopt;
  return message.document.ReadInt(protocol::kResultGroup, key, -999);
}

}  // namespace harlune::agent::testing
