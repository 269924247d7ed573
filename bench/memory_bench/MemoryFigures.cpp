#include "bench/memory_bench/MemoryFigures.h"

#include <malloc.h>

#include <fstream>
#include <sstream>

namespace harlune::bench {

namespace {

constexpr std::size_t kPageCacheHeaderRoom = 1024 * 1024;

bool IsMappingLine(const std::string& line) {
  // "address perms offset dev inode [path]": the address range is the only field with a '-'
  // before the first blank.
  const auto blank = line.find(' ');
  const auto dash = line.find('-');
  return blank != std::string::npos && dash != std::string::npos && dash < blank;
}

std::size_t MappingBytes(const std::string& line) {
  const std::size_t dash = line.find('-');
  const std::size_t begin = std::stoull(line.substr(0, dash), nullptr, 16);
  const std::size_t end = std::stoull(line.substr(dash + 1, line.find(' ') - dash - 1), nullptr, 16);
  return end - begin;
}

std::string MappingPath(const std::string& line) {
  std::istringstream fields(line);
  std::string address, perms, offset, device, inode, path;
  fields >> address >> perms >> offset >> device >> inode;
  std::getline(fields >> std::ws, path);
  return path;
}

}  // namespace

TResidentSplit ReadResidentSplit(const std::string& lockFolder, std::size_t pageCacheBytes) {
  TResidentSplit split;
  std::ifstream smaps("/proc/self/smaps");
  enum class TBacking { PageCache, Anonymous, EngineFile, OtherFile } backing = TBacking::Anonymous;
  std::string line;
  while (std::getline(smaps, line)) {
    if (IsMappingLine(line)) {
      const std::string path = MappingPath(line);
      const std::size_t bytes = MappingBytes(line);
      if (path.empty() && bytes >= pageCacheBytes && bytes <= pageCacheBytes + kPageCacheHeaderRoom) {
        backing = TBacking::PageCache;
      } else if (path.empty() || path.front() == '[') {
        backing = TBacking::Anonymous;
      } else if (!lockFolder.empty() && path.rfind(lockFolder, 0) == 0) {
        backing = TBacking::EngineFile;
      } else {
        backing = TBacking::OtherFile;
      }
      continue;
    }
    if (line.rfind("Rss:", 0) != 0) continue;
    const long kb = std::stol(line.substr(4));
    split.TotalKb += kb;
    switch (backing) {
      case TBacking::PageCache: split.PageCacheKb += kb; break;
      case TBacking::Anonymous: split.AnonymousKb += kb; break;
      case TBacking::EngineFile: split.EngineFilesKb += kb; break;
      case TBacking::OtherFile: split.OtherFilesKb += kb; break;
    }
  }
  return split;
}

THeapFigures ReadHeapFigures() {
  const struct mallinfo2 info = ::mallinfo2();
  THeapFigures heap;
  heap.InUseBytes = info.uordblks + info.hblkhd;
  heap.FreeBytes = info.fordblks;
  heap.ArenaBytes = info.arena;
  return heap;
}

}  // namespace harlune::bench
