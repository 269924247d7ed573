// The real agent over TCP with drives and folders on mounts that never answer (FUSE mounts whose
// server never replies, in this process's own mount namespace, drive letters under a private /mnt).

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "agent/TargetCalls.h"
#include "tests/agent/AgentDaemonFixture.h"
#include "tests/fixtures/CheckMessages.h"
#include "tests/fixtures/HungMount.h"

namespace harlune::agent::test {
namespace {

namespace cmd = protocol::cmd;
namespace key = protocol::key;
using harlune::testing::CheckWithText;
using harlune::testing::DiskCheck;
using harlune::testing::HungMount;
using harlune::testing::ScratchMount;

// Made before main, while this process has one thread.
const bool kPrivateMounts = harlune::testing::EnterPrivateMountNamespace();

// Drive number that the agent resolves to /mnt/h, as the logged refusal line for these disk checks
// shows.
constexpr int64_t kDriveH = 8;

// On Linux, /proc/self/task holds one entry per thread of this process, so counting its entries
// counts the threads.
std::size_t ThreadsOfThisProcess() {
  std::size_t threads = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++threads;
  return threads;
}

class HungTargetTest : public AgentDaemonFixture {
 protected:
  void SetUp() override {
    // An empty string means hung mounts can be made. Otherwise the text gives the reason, and the
    // test is skipped with it.
    const std::string unavailable = harlune::testing::HungMountsUnavailable(kPrivateMounts);
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    // The scratch mount over /mnt is made before the daemon starts, and the hung mounts are later
    // created inside it. It is held in an optional so that nothing is mounted when the test is
    // skipped.
    drives_.emplace("/mnt");
    StartDaemon();
    // Logging must be on, because the tests count the refusal lines in LogLines.
    ASSERT_EQ(Status(cmd::EnableLogging), "Enabled");
  }

  void TearDown() override {
    hung_.clear();  // the calls waiting on them fail and end
    // Polls every 5 ms, for at most kAnswerWait, until no agent call is stuck. Only then does the
    // daemon fixture tear down, so a call still blocked fails the expectation first.
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
    while (TargetCalls::Agent().StuckCalls() != 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(TargetCalls::Agent().StuckCalls(), 0U);
    AgentDaemonFixture::TearDown();
  }

  // hung_ keeps the mount alive until TearDown. The returned reference stays valid while the
  // vector grows, because moving a unique_ptr does not move the object it owns.
  HungMount& Hang(const std::filesystem::path& folder) { return *hung_.emplace_back(std::make_unique<HungMount>(folder)); }

  // Sends without waiting for the answer, to the port the daemon started in SetUp listens on.
  std::future<messaging::Completion> Send(messaging::CommandMessage message) {
    return SendAsync(std::move(message), daemon_->ListeningPort());
  }

  // Counts log lines equal to text in full, not lines that merely contain it.
  std::size_t LoggedCount(const std::string& text) const {
    std::size_t count = 0;
    for (const std::string& line : LogLines()) count += line == text ? 1 : 0;
    return count;
  }

  TempDir tree_;
  std::optional<ScratchMount> drives_;
  // One owned mount per hung folder; clearing it releases the blocked calls.
  std::vector<std::unique_ptr<HungMount>> hung_;
};

TEST_F(HungTargetTest, ChecksOfOtherTargetsAreAnsweredWhileDiskAndFolderChecksHangOnOneMount) {
  Hang("/mnt/h");
  std::vector<std::future<messaging::Completion>> disks, folders;
  // Four disk checks hit one target. The 16 checks of /mnt/h/share share a target, while f0 to f7
  // are eight more targets.
  for (int i = 0; i < 4; ++i) disks.push_back(Send(DiskCheck(kDriveH)));
  for (int i = 0; i < 16; ++i) folders.push_back(Send(CheckWithText(cmd::CaptureFolderSize, key::Folder, "/mnt/h/share")));
  for (int i = 0; i < 8; ++i) {
    folders.push_back(Send(CheckWithText(cmd::CaptureFolderSize, key::Folder, "/mnt/h/f" + std::to_string(i))));
  }
  std::vector<std::future<messaging::Completion>> files;
  for (int i = 0; i < 4; ++i) {
    // CheckFileExists and FileSize name the same path, so these eight checks share one target.
    files.push_back(Send(CheckWithText(cmd::CheckFileExists, key::FileToCheckFor, "/mnt/h/file.txt")));
    files.push_back(Send(CheckWithText(cmd::FileSize, key::FileToCheckSizeFor, "/mnt/h/file.txt")));
  }

  harlune::testing::TempFolder tree;
  const std::string file = (tree / "one.bin").string();
  // A 1 MiB file, so the file size check should read 1 Mb and the size of its folder should read
  // 1.
  std::ofstream(file, std::ios::binary) << std::string(1024 * 1024, 'x');
  struct Other {
    messaging::CommandMessage message;
    std::string_view answerKey;
    std::optional<int64_t> answer;  // nothing: any value
  };
  std::vector<Other> others;
  // Each check of another target is listed with its answer key and, where the value is
  // predictable, the value expected.
  others.push_back({CheckWithText(cmd::CaptureMemoryUseage, key::JobId, "1"), key::MemoryUseage, std::nullopt});
  others.push_back({CheckWithText(cmd::CheckFileExists, key::FileToCheckFor, file), key::FileExists, protocol::kYes});
  others.push_back({CheckWithText(cmd::FileSize, key::FileToCheckSizeFor, file), key::FileSizeMb, 1});
  others.push_back({DiskCheck(3), key::DiskSize, std::nullopt});
  others.push_back({CheckWithText(cmd::CaptureUptime, key::JobId, "1"), key::DaysUptime, std::nullopt});
  others.push_back({CheckWithText(cmd::CaptureFolderSize, key::Folder, tree.path().string()), key::FolderSize, 1});
  others.push_back({CheckWithText(cmd::CheckProcessIsRunning, key::ProcessToCheck, "test_hung_targets"), key::ProcessIsRunning,
                    std::nullopt});
  std::vector<std::future<messaging::Completion>> otherAnswers;
  for (Other& other : others) otherAnswers.push_back(Send(std::move(other.message)));
  // These answers are awaited before any answer from the hung mount, so they must come back while
  // the calls on /mnt/h are still blocked.
  for (std::size_t i = 0; i < others.size(); ++i) {
    const messaging::Completion answer = Completed(std::move(otherAnswers[i]), 0);
    ASSERT_EQ(answer.status, messaging::SendStatus::Answered) << others[i].answerKey;
    ASSERT_TRUE(answer.document.HasKey(protocol::kResultGroup, others[i].answerKey)) << others[i].answerKey;
    if (others[i].answer) {
      EXPECT_EQ(answer.document.ReadInt(protocol::kResultGroup, others[i].answerKey, -1), *others[i].answer)
          << others[i].answerKey;
    }
  }
  EXPECT_GT(others.size(), 0U);

  // The hung drive answers as a drive that cannot be queried; the hung folders answer nothing.
  for (auto& disk : disks) {
    // The hung drive is answered as a drive that cannot be queried, with both free space and size
    // reported as 0.
    const messaging::Completion answer = Completed(std::move(disk), cmd::CaptureDiskFree);
    EXPECT_EQ(answer.document.ReadInt(protocol::kResultGroup, key::DiskFree, -1), 0);
    EXPECT_EQ(answer.document.ReadInt(protocol::kResultGroup, key::DiskSize, -1), 0);
  }
  for (auto& folder : folders) {
    const messaging::Completion answer = Completed(std::move(folder), cmd::CaptureFolderSize);
    EXPECT_EQ(answer.status, messaging::SendStatus::Answered);
    EXPECT_FALSE(answer.document.HasKey(protocol::kResultGroup, key::FolderSize));
  }
  // A file on it cannot be found out about: no answer keys (neither "exists" nor "missing").
  for (auto& file : files) {
    const messaging::Completion answer = Completed(std::move(file), cmd::CheckFileExists);
    EXPECT_EQ(answer.status, messaging::SendStatus::Answered);
    EXPECT_TRUE(answer.document.GetGroup(protocol::kResultGroup).empty());
  }
  // One call per target: the checks after the first were refused, each with its line.
  EXPECT_GE(LoggedCount("Error: Unable to query the drive /mnt/h: its file system has not answered an earlier call"), 3U);
  EXPECT_GE(LoggedCount("Error: Unable to query the folder /mnt/h/share: its file system has not answered an earlier call"),
            15U);
  EXPECT_GE(LoggedCount("Error: Unable to query the file /mnt/h/file.txt: its file system has not answered an earlier call"),
            7U);
}

TEST_F(HungTargetTest, CallsStuckOnManyMountsAreBoundedInNumber) {
  // maxCalls comes from the default TargetCallLimits, so this test follows any change to that
  // limit.
  constexpr std::size_t kMaxCalls = TargetCallLimits{}.maxCalls;
  // Eight more mounts than calls allowed, so exactly eight folder checks must be refused for lack
  // of a free call.
  constexpr int kMounts = static_cast<int>(kMaxCalls) + 8;
  for (int i = 0; i < kMounts; ++i) Hang("/mnt/m" + std::to_string(i));
  const std::size_t threadsBefore = ThreadsOfThisProcess();
  std::vector<std::future<messaging::Completion>> folders;
  for (int i = 0; i < kMounts; ++i) folders.push_back(Send(CheckWithText(cmd::CaptureFolderSize, key::Folder, "/mnt/m" + std::to_string(i) + "/x")));
  for (auto& folder : folders) {
    const messaging::Completion answer = Completed(std::move(folder), cmd::CaptureFolderSize);
    EXPECT_EQ(answer.status, messaging::SendStatus::Answered);
    EXPECT_FALSE(answer.document.HasKey(protocol::kResultGroup, key::FolderSize));
  }
  // Every folder check has been answered, yet exactly maxCalls calls remain blocked on their
  // mounts.
  EXPECT_EQ(TargetCalls::Agent().StuckCalls(), kMaxCalls);
  // Besides the stuck ones, helpers that wait for the next call.
  constexpr std::size_t kIdleHelpers = 4;
  // The thread count may grow by at most the stuck calls plus a few idle helpers. One thread per
  // hung mount would exceed this.
  EXPECT_LE(ThreadsOfThisProcess(), threadsBefore + kMaxCalls + kIdleHelpers);
  std::size_t refused = 0;
  for (const std::string& line : LogLines()) {
    // The bool from ends_with adds 0 or 1, so refused counts the lines that end with the refusal
    // text.
    refused += line.ends_with(": " + std::to_string(kMaxCalls) + " calls to other drives and folders are under way");
  }
  // With the default limit, kMounts - kMaxCalls is 8, one refusal per check beyond the limit.
  EXPECT_EQ(refused, static_cast<std::size_t>(kMounts) - kMaxCalls);
}

}  // namespace
}  // namespace harlune::agent::test
