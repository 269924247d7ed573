#pragma once
// Where a process's memory is: its resident set split by what backs it, the C library's heap,
// and the embedded database engine's own count of what it holds for one database.

#include <cstdint>
#include <string>
#include <vector>

namespace harlune::bench {

struct TResidentSplit {
  long TotalKb = 0;
  long AnonymousKb = 0;    // heap arenas, thread stacks, the engine's pools and page buffers
  long EngineFilesKb = 0;  // the engine's shared lock and event tables (files in its lock folder)
  long OtherFilesKb = 0;   // the program and its libraries
};

// From /proc/self/smaps; lockFolder is the folder whose mapped files count as the engine's.
TResidentSplit ReadResidentSplit(const std::string& lockFolder);

// The address ranges of this process's anonymous mappings, in ascending order.
struct TAddressRange {
  std::uintptr_t Begin = 0;
  std::uintptr_t End = 0;
};
std::vector<TAddressRange> AnonymousRanges();

// The engine's page buffers: one anonymous block mapped when a database's first attachment
// opens it, each page of it resident from the first time a buffer is used. Found as the largest
// range mapped between the two lists, at least minBytes (the buffers times the page size) long;
// counted with mincore.
class TPageCacheBlock {
 public:
  TPageCacheBlock(const std::vector<TAddressRange>& before, const std::vector<TAddressRange>& after,
                  std::size_t minBytes);
  std::size_t Bytes() const { return Range.End - Range.Begin; }
  std::size_t ResidentBytes() const;

 private:
  TAddressRange Range;
};

struct THeapFigures {
  std::size_t InUseBytes = 0;  // allocated and not yet freed, arenas and mapped blocks
  std::size_t FreeBytes = 0;   // held by the arenas for later allocations
  std::size_t ArenaBytes = 0;  // every arena's size
};

THeapFigures ReadHeapFigures();

}  // namespace harlune::bench
