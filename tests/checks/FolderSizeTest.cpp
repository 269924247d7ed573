#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "agent/CheckHandlers.h"
#include "agent/FolderSize.h"
#include "tests/checks/CheckTestSupport.h"

namespace harlune::agent::testing {
namespace {

namespace key = protocol::key;

int64_t FolderSizeAnswer(RecordingAgent& agent, const std::string& folder) {
  auto message = MessageWith(protocol::cmd::CaptureFolderSize, key::Folder, folder);
  cmdCaptureFolderSizeCmdCall(agent, message);
  return ResultOf(message, key::FolderSize).value_or(-999);
}

uint64_t ScannedBytes(const std::filesystem::path& folder) {
  uint64_t total = 0;
  ScanFolderSize(folder, total);
  return total;
}

TEST(FolderSize, MegabytesTruncate) {
  TempFolder tree;
  WriteFileOfSize(tree / "a.bin", 1048000);
  WriteFileOfSize(tree / "deep/er/b.bin", 575);
  RecordingAgent agent;
  EXPECT_EQ(FolderSizeAnswer(agent, tree.path().string()), 0);
  WriteFileOfSize(tree / "deep/c.bin", 1);
  EXPECT_EQ(FolderSizeAnswer(agent, tree.path().string()), 1);
  EXPECT_EQ(FolderSizeAnswer(agent, tree.path().string() + "/"), 1);
  EXPECT_TRUE(agent.Logged("sFolder to check size of = " + tree.path().string()));
  EXPECT_TRUE(agent.Logged("iFileFolderSize returning to Admin = 1"));
}

TEST(FolderSize, SkipsHiddenLinkedFoldersButCountsHiddenFilesAndLinks) {
  TempFolder tree;
  TempFolder elsewhere;
  WriteFileOfSize(tree / "plain.bin", 1000);
  WriteFileOfSize(tree / ".hidden-file", 200);               // a dot-named file counts
  WriteFileOfSize(tree / ".hidden-folder/inside.bin", 5000000);  // a dot-named folder is not entered
  WriteFileOfSize(tree / "sub/.git/objects.bin", 7000000);
  WriteFileOfSize(tree / "sub/kept.bin", 30);
  WriteFileOfSize(elsewhere / "big.bin", 9000000);
  const std::string folderTarget = elsewhere.path().string();
  const std::string fileTarget = (tree / "plain.bin").string();
  std::filesystem::create_directory_symlink(folderTarget, tree / "linked-folder");  // not entered
  std::filesystem::create_symlink(fileTarget, tree / "linked-file");  // counts as the link itself
  std::filesystem::create_directory(tree / "empty");
  EXPECT_EQ(ScannedBytes(tree.path()), 1000 + 200 + 30 + folderTarget.size() + fileTarget.size());
}

TEST(FolderSize, CountsApparentSizeOfSparseFiles) {
  TempFolder tree;
  std::filesystem::create_directory(tree / "images");
  WriteFile(tree / "images/disk.img", "");
  std::filesystem::resize_file(tree / "images/disk.img", 5LL * 1024 * 1024 * 1024);
  RecordingAgent agent;
  EXPECT_EQ(FolderSizeAnswer(agent, tree.path().string()), 5120);
}

TEST(FolderSize, MissingOrEmptyFolderAnswersZeroWithTheErrorLine) {
  TempFolder tree;
  WriteFile(tree / "file.txt", "x");
  for (const std::string& folder : {std::string(), (tree / "missing").string(), (tree / "file.txt").string()}) {
    RecordingAgent agent;
    EXPECT_EQ(FolderSizeAnswer(agent, folder), 0) << folder;
    EXPECT_EQ(agent.Lines(), (std::vector<std::string>{"sFolder to check size of = " + folder,
                                                       "Error: Unable to locate the folder " + folder,
                                                       "iFileFolderSize returning to Admin = 0"}));
  }
}

// Runs the scan as an unprivileged user when the test runs as root, for whom every folder is readable.
uint64_t ScannedBytesWithoutPrivilege(const std::filesystem::path& folder) {
  if (::geteuid() != 0) return ScannedBytes(folder);
  int channel[2];
  if (::pipe(channel) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child == 0) {
    uint64_t total = 0;
    if (::setgid(65534) == 0 && ::setuid(65534) == 0) total = ScannedBytes(folder);
    [[maybe_unused]] const auto written = ::write(channel[1], &total, sizeof total);
    ::_exit(0);
  }
  ::close(channel[1]);
  uint64_t total = 0;
  [[maybe_unused]] const auto read = ::read(channel[0], &total, sizeof total);
  ::close(channel[0]);
  ::waitpid(child, nullptr, 0);
  return total;
}

TEST(FolderSize, UnreadableFolderAddsNothing) {
  TempFolder tree;
  WriteFileOfSize(tree / "open/a.bin", 10);
  WriteFileOfSize(tree / "closed/b.bin", 20);
  WriteFileOfSize(tree / "closed/deeper/c.bin", 40);
  namespace fs = std::filesystem;
  for (const auto& entry : fs::recursive_directory_iterator(tree.path())) {
    fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
  }
  fs::permissions(tree.path(), fs::perms::all, fs::perm_options::add);
  fs::permissions(tree / "closed", fs::perms::none);
  EXPECT_EQ(ScannedBytesWithoutPrivilege(tree.path()), 10U);
  fs::permissions(tree / "closed", fs::perms::owner_all);
}

TEST(FolderSize, DoesNotCrossIntoOtherFileSystems) {
  // /dev/shm is usually a file system of its own inside /dev; a large sparse file there must not count.
  struct stat devStatus {}, shmStatus {};
  if (::stat("/dev", &devStatus) != 0 || ::stat("/dev/shm", &shmStatus) != 0 || devStatus.st_dev == shmStatus.st_dev) {
    GTEST_SKIP() << "no separate /dev/shm mount here";
  }
  const std::filesystem::path big = "/dev/shm/harlune-checks-" + std::to_string(::getpid()) + ".bin";
  WriteFile(big, "");
  std::filesystem::resize_file(big, 1LL << 33);
  const uint64_t total = ScannedBytes("/dev");
  std::filesystem::remove(big);
  EXPECT_LT(total, 1ULL << 33);
}

}  // namespace
}  // namespace harlune::agent::testing
