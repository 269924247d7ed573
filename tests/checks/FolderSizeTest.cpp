#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "agent/CheckHandlers.h"
#include "agent/FolderSize.h"
#include "tests/checks/CheckTestSupport.h"
#include "tests/fixtures/HungMount.h"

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

// What a check run in a forked child answered: its "FolderSize" (-999 when absent) and its last
// log line (or why the child could not run it).
struct ChildAnswer {
  int64_t folderSize = -999;
  std::string lastLine;
};

// Runs the folder check in a child process after prepare(), which says why it cannot when it
// cannot; the child ends without touching what its parent owns.
ChildAnswer FolderSizeInChild(const std::string& folder, const std::function<std::string()>& prepare) {
  int channel[2];
  if (::pipe(channel) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    ChildAnswer answer;
    {
      RecordingAgent agent;
      answer.lastLine = prepare();
      if (answer.lastLine.empty()) {
        auto message = MessageWith(protocol::cmd::CaptureFolderSize, key::Folder, folder);
        try {
          cmdCaptureFolderSizeCmdCall(agent, message);
        } catch (const std::exception& error) {
          agent.Log(error.what());
        }
        answer.folderSize = ResultOf(message, key::FolderSize).value_or(-999);
        answer.lastLine = agent.Lines().back();
      }
    }
    const std::string text = std::to_string(answer.folderSize) + "\n" + answer.lastLine;
    [[maybe_unused]] const auto written = ::write(channel[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  ::close(channel[0]);
  ::waitpid(child, nullptr, 0);
  const auto lineEnd = text.find('\n');
  if (lineEnd == std::string::npos) return {-999, "the child gave no answer"};
  return {std::stoll(text.substr(0, lineEnd)), text.substr(lineEnd + 1)};
}

// Lowers the descriptor limit to the descriptors open now and spare more.
std::function<std::string()> WithSpareDescriptors(rlim_t spare) {
  return [spare] {
    rlim_t open = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++open;
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = open + spare;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0 ? std::string() : std::string("setrlimit failed");
  };
}

// Makes a (sparse) file of the given size in the folder fd.
void MakeFileAt(int fd, const std::string& name, off_t bytes) {
  const int file = ::openat(fd, name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  if (file < 0 || ::ftruncate(file, bytes) != 0) throw std::runtime_error("Unable to make " + name);
  ::close(file);
}

// A chain of depth folders below root with a file at its bottom and, on every level, files of
// 1 MiB beside the next folder, made through descriptors (its paths are longer than the system
// takes) and removed with rm, which walks any depth.
class FolderChain {
 public:
  FolderChain(const std::filesystem::path& root, int depth, off_t bottomBytes, int filesPerLevel = 0)
      : top_(root / "d") {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < depth && fd >= 0; ++level) {
      ::mkdirat(fd, "d", 0755);
      for (int i = 0; i < filesPerLevel; ++i) MakeFileAt(fd, "beside" + std::to_string(i), 1024 * 1024);
      const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = next;
    }
    if (fd < 0) throw std::runtime_error("Unable to make the folder chain");
    MakeFileAt(fd, "bottom.bin", bottomBytes);
    ::close(fd);
  }
  ~FolderChain() {
    const pid_t child = ::fork();
    if (child == 0) {
      ::execl("/bin/rm", "rm", "-rf", top_.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::waitpid(child, nullptr, 0);
  }
  FolderChain(const FolderChain&) = delete;
  FolderChain& operator=(const FolderChain&) = delete;

 private:
  std::filesystem::path top_;
};

TEST(FolderSize, TreesDeeperThanTheDescriptorLimitAreCountedWholeOrFail) {
  struct Case {
    int depth;
    int filesPerLevel;
    rlim_t spareDescriptors;
    int64_t answer;  // -999: no answer, the check failed
    std::string lineStart;
  };
  const Case cases[] = {
      {3000, 0, 24, 3, "iFileFolderSize returning to Admin = 3"},  // 3,000 levels on 24 descriptors
      // Levels walked on after the walk came back to them through "..".
      {40, 3, 24, 123, "iFileFolderSize returning to Admin = 123"},
      // Too few descriptors for the walk at all: a failure, never a smaller number.
      {40, 0, 3, -999, "Error: Unable to read the folder "},
  };
  for (const Case& c : cases) {
    TempFolder tree;
    WriteFileOfSize(tree / "top.bin", 1024 * 1024);
    const FolderChain chain(tree.path(), c.depth, 2 * 1024 * 1024, c.filesPerLevel);
    const ChildAnswer answer = FolderSizeInChild(tree.path().string(), WithSpareDescriptors(c.spareDescriptors));
    EXPECT_EQ(answer.folderSize, c.answer) << c.depth << " levels, " << c.spareDescriptors << " spare: " << answer.lastLine;
    EXPECT_EQ(answer.lastLine.rfind(c.lineStart, 0), 0U) << answer.lastLine;
    if (c.answer == -999) {
      EXPECT_NE(answer.lastLine.find("Too many open files"), std::string::npos) << answer.lastLine;
    }
  }
}

TEST(FolderSize, AFolderReachedTwiceThroughABindMountCountsOnce) {
  struct Case {
    const char* what;
    std::string source;  // below the tree, or "outside"
    std::string mountPoint;
    int64_t answer;
  };
  const Case cases[] = {
      {"the tree bound into itself", "", "sub/loop", 4},
      {"a folder shown a second time", "a", "b", 4},
      {"a folder shown a second time, one level up", "a/in", "in-again", 4},
      {"a folder from outside the tree", "outside", "b", 5},
  };
  for (const Case& c : cases) {
    TempFolder tree;
    TempFolder outside;
    WriteFileOfSize(tree / "a/in/four.bin", 4 * 1024 * 1024);
    WriteFileOfSize(outside / "one.bin", 1024 * 1024);
    std::filesystem::create_directories(tree / c.mountPoint);
    const std::string source = c.source == "outside" ? outside.path().string() : (tree.path() / c.source).string();
    const std::string target = (tree / c.mountPoint).string();
    const ChildAnswer answer = FolderSizeInChild(tree.path().string(), [&] {
      if (!harlune::testing::EnterPrivateMountNamespace()) return std::string("skip: no private mount namespace");
      if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) return std::string("skip: no bind mount");
      return std::string();
    });
    if (answer.lastLine.rfind("skip: ", 0) == 0) GTEST_SKIP() << answer.lastLine;
    EXPECT_EQ(answer.folderSize, c.answer) << c.what << ": " << answer.lastLine;
  }
}

}  // namespace
}  // namespace harlune::agent::testing
