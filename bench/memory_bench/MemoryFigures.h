#pragma once
// Where a process's memory is: its resident set split by what backs it, the C library's heap,
// and the embedded database engine's own count of what it holds for one database.

#include <cstdint>
#include <string>

namespace harlune::bench {

struct TResidentSplit {
  long TotalKb = 0;
  long PageCacheKb = 0;    // the engine's page buffers: touched once each, then kept
  long AnonymousKb = 0;    // the rest of the anonymous memory: heap arenas, thread stacks, the engine's pools
  long EngineFilesKb = 0;  // the engine's shared lock and event tables (files in its lock folder)
  long OtherFilesKb = 0;   // the program and its libraries
};

// From /proc/self/smaps. lockFolder is the folder whose mapped files count as the engine's;
// pageCacheBytes the size of the page buffers (buffers times page size): the engine maps them in
// one anonymous block of that size and a little more for its headers.
TResidentSplit ReadResidentSplit(const std::string& lockFolder, std::size_t pageCacheBytes);

struct THeapFigures {
  std::size_t InUseBytes = 0;   // allocated and not yet freed, arenas and mapped blocks
  std::size_t FreeBytes = 0;    // held by the arenas for later allocations
  std::size_t ArenaBytes = 0;   // every arena's size
};

THeapFigures ReadHeapFigures();

}  // namespace harlune::bench
