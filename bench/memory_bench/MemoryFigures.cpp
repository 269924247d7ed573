/*
 * Reads where this process's memory is, from Linux's /proc files and glibc. ReadResidentSplit
 * walks smaps, sorting each mapping by its path and adding the Rss line that follows it to that
 * class. AnonymousRanges lists the maps entries without a path, and TPageCacheBlock compares two
 * such lists for the largest new stretch, then counts its resident pages with mincore.
 * ReadHeapFigures takes its figures from mallinfo2.
 */
#include "bench/memory_bench/MemoryFigures.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace harlune::bench {

namespace {

bool IsMappingLine(const std::string& line) {
  // "address perms offset dev inode [path]": the address range is the only field with a '-'
  // before the first blank.
  const auto blank = line.find(' ');
  const auto dash = line.find('-');
  return blank != std::string::npos && dash != std::string::npos && dash < blank;
}

TAddressRange MappingRange(const std::string& line) {
  const std::size_t dash = line.find('-');
  // Both ends are hex: "7f00-7f80 rw-p ..." gives Begin 0x7f00 and End 0x7f80.
  return {static_cast<std::uintptr_t>(std::stoull(line.substr(0, dash), nullptr, 16)),
          static_cast<std::uintptr_t>(std::stoull(line.substr(dash + 1, line.find(' ') - dash - 1), nullptr, 16))};
}

std::string MappingPath(const std::string& line) {
  std::istringstream fields(line);
  std::string address, perms, offset, device, inode, path;
  fields >> address >> perms >> offset >> device >> inode;
  // The path may hold blanks, so the rest of the line is read whole after leading blanks are
  // skipped; with no path it stays empty.
  std::getline(fields >> std::ws, path);
  return path;
}

}  // namespace

TResidentSplit ReadResidentSplit(const std::string& lockFolder) {
  TResidentSplit split;
  std::ifstream smaps("/proc/self/smaps");
  // The class of a mapping line holds for the field lines that follow it, up to the next mapping
  // line.
  enum class TBacking { Anonymous, EngineFile, OtherFile } backing = TBacking::Anonymous;
  std::string line;
  while (std::getline(smaps, line)) {
    if (IsMappingLine(line)) {
      const std::string path = MappingPath(line);
      // Pseudo-paths in brackets, such as the heap and the stacks, count as anonymous.
      if (path.empty() || path.front() == '[') {
        backing = TBacking::Anonymous;
      } else if (!lockFolder.empty() && path.rfind(lockFolder, 0) == 0) {
        backing = TBacking::EngineFile;
      } else {
        backing = TBacking::OtherFile;
      }
      continue;
    }
    if (line.rfind("Rss:", 0) != 0) continue;
    // From "Rss:      1234 kB", stol skips the blanks and stops at " kB", giving 1234.
    const long kb = std::stol(line.substr(4));
    split.TotalKb += kb;
    switch (backing) {
      case TBacking::Anonymous: split.AnonymousKb += kb; break;
      case TBacking::EngineFile: split.EngineFilesKb += kb; break;
      case TBacking::OtherFile: split.OtherFilesKb += kb; break;
    }
  }
  return split;
}

std::vector<TAddressRange> AnonymousRanges() {
  std::vector<TAddressRange> ranges;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (MappingPath(line).empty()) ranges.push_back(MappingRange(line));
  return ranges;
}

TPageCacheBlock::TPageCacheBlock(const std::vector<TAddressRange>& before, const std::vector<TAddressRange>& after,
                                 std::size_t minBytes) {
  for (const TAddressRange& range : after) {
    // The parts of the range that no mapping of before covered.
    std::uintptr_t from = range.Begin;
    // Keeps the stretch from `from` up to `to` when it is larger than the largest found so far;
    // Range starts empty, so Bytes() starts at 0.
    auto consider = [&](std::uintptr_t to) {
      if (to > from && to - from > Bytes()) Range = {from, to};
    };
    for (const TAddressRange& old : before) {
      // Each earlier mapping that overlaps cuts the range: after [100,200) with before [120,150),
      // [100,120) is kept first, then [150,200) replaces it as larger. This relies on before being
      // in ascending order.
      if (old.End <= from || old.Begin >= range.End) continue;
      consider(std::max(from, old.Begin));
      from = std::max(from, old.End);
    }
    consider(range.End);
  }
  // Raises when even the largest new stretch is shorter than the buffers need.
  if (Bytes() < minBytes)
    throw std::runtime_error("no new mapping of " + std::to_string(minBytes) +
                             " bytes: the page buffers were not found");
}

std::size_t TPageCacheBlock::ResidentBytes() const {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // One byte per page, rounded up; mincore sets the low bit of each resident page's byte, and a
  // failed call counts as 0 bytes.
  std::vector<unsigned char> resident((Bytes() + page - 1) / page);
  if (::mincore(reinterpret_cast<void*>(Range.Begin), Bytes(), resident.data()) != 0) return 0;
  std::size_t pages = 0;
  for (const unsigned char entry : resident) pages += entry & 1;
  return pages * page;
}

THeapFigures ReadHeapFigures() {
  const struct mallinfo2 info = ::mallinfo2();
  THeapFigures heap;
  // In use is the bytes handed out from the arenas plus those in separately mapped blocks.
  heap.InUseBytes = info.uordblks + info.hblkhd;
  heap.FreeBytes = info.fordblks;
  heap.ArenaBytes = info.arena;
  return heap;
}

}  // namespace harlune::bench
