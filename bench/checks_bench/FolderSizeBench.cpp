/*
 * Times agent::ScanFolderSize against du on a generated tree. BuildTree writes sparse files and
 * returns their byte sum; after one warm-up du, five rounds alternate a walk and a du run. It
 * prints the median and minimum of each, whether the walk's total matches the built sum, the time
 * ratio and how far this process's peak resident memory grew during the rounds.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include "agent/FolderSize.h"
#include "bench/checks_bench/BenchSupport.h"
#include "platform/system/ProcessRunner.h"

namespace harlune::bench {

namespace {

constexpr int kTopFolders = 100;
constexpr int kSubFolders = 100;
constexpr int kFilesPerFolder = 10;
constexpr int kRounds = 5;

// 100 x 100 folders of 10 files each; sizes set with ftruncate, so the tree costs no disk space.
uint64_t BuildTree(const std::filesystem::path& root) {
  uint64_t bytes = 0;
  int fileNumber = 0;
  for (int top = 0; top < kTopFolders; ++top) {
    for (int sub = 0; sub < kSubFolders; ++sub) {
      const auto folder = root / ("t" + std::to_string(top)) / ("s" + std::to_string(sub));
      std::filesystem::create_directories(folder);
      for (int file = 0; file < kFilesPerFolder; ++file, ++fileNumber) {
        const auto path = folder / ("f" + std::to_string(file) + ".dat");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) throw std::runtime_error("cannot create " + path.string());
        // Sizes stay below 65536: file 3 gets 23757 bytes, and file 9 gets 71271 mod 65536 = 5735.
        const off_t size = (static_cast<off_t>(fileNumber) * 7919) % 65536;
        if (::ftruncate(fd, size) != 0) throw std::runtime_error("cannot size " + path.string());
        ::close(fd);
        bytes += static_cast<uint64_t>(size);
      }
    }
  }
  return bytes;
}

double TimeWalk(const std::filesystem::path& root, uint64_t& total) {
  const auto start = Clock::now();
  // Zeroed before each walk, so no round's total carries over from another.
  total = 0;
  agent::ScanFolderSize(root, total);
  return MillisecondsSince(start);
}

double TimeDu(const std::filesystem::path& root, const std::filesystem::path& output, uint64_t& total) {
  const auto start = Clock::now();
  // --apparent-size with --block-size=1 makes du report file lengths in bytes rather than
  // allocated blocks, which these ftruncate-sized files mostly lack.
  const auto result = platform::RunProcess({"du", "-s", "--apparent-size", "--block-size=1", root.string()}, output,
                                           std::chrono::minutes(5));
  const double elapsed = MillisecondsSince(start);
  if (!result.started || result.exitCode != 0) throw std::runtime_error("du failed");
  // du prints the size before the path, so the first number read is the total.
  std::ifstream(output) >> total;
  return elapsed;
}

}  // namespace

void RunFolderSizeFigures() {
  ScratchFolder tree("harlune-bench-tree");
  // 100 × 100 subfolders plus the 100 top folders make 10,100 folders; 10 files in each subfolder
  // make 100,000 files.
  std::printf("== Folder size (%d folders, %d files)\n", kTopFolders * kSubFolders + kTopFolders,
              kTopFolders * kSubFolders * kFilesPerFolder);
  const auto buildStart = Clock::now();
  const uint64_t expected = BuildTree(tree.path());
  std::printf("tree built in %.0f ms, %llu bytes in files\n", MillisecondsSince(buildStart),
              static_cast<unsigned long long>(expected));

  const ScratchFolder scratch("harlune-bench-du");
  const auto duOutput = scratch.path() / "du.txt";
  uint64_t walkTotal = 0;
  uint64_t duTotal = 0;
  TimeDu(tree.path(), duOutput, duTotal);  // warms the caches for both
  // ru_maxrss is a peak, so the growth shows how far the rounds pushed the high-water mark above
  // everything before them.
  const long rssBefore = MaxRssKb(RUSAGE_SELF);
  std::vector<double> walkTimes;
  std::vector<double> duTimes;
  for (int round = 0; round < kRounds; ++round) {
    walkTimes.push_back(TimeWalk(tree.path(), walkTotal));
    duTimes.push_back(TimeDu(tree.path(), duOutput, duTotal));
  }
  const long rssAfter = MaxRssKb(RUSAGE_SELF);
  // With five samples the rank is 0.5 × 4 + 0.5 = 2.5, truncated to 2, the third sorted time;
  // share 0 gives the minimum.
  const double walk = Percentile(walkTimes, 0.5);
  const double du = Percentile(duTimes, 0.5);
  std::printf("ScanFolderSize: median %.1f ms over %d rounds (min %.1f), total %llu bytes%s\n", walk, kRounds,
              Percentile(walkTimes, 0), static_cast<unsigned long long>(walkTotal),
              walkTotal == expected ? " (exact)" : " (MISMATCH)");
  std::printf("du -s --apparent-size: median %.1f ms (min %.1f), total %llu bytes (du adds the folders' own sizes)\n",
              du, Percentile(duTimes, 0), static_cast<unsigned long long>(duTotal));
  std::printf("walk / du time: %.2fx (target <= 1.2x)\n", walk / du);
  std::printf("max RSS of this process: %ld KB before the walks, %ld KB after them (growth %ld KB)\n", rssBefore,
              rssAfter, rssAfter - rssBefore);
}

}  // namespace harlune::bench
