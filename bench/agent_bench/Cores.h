#pragma once
// Which cores the servers and the client run on: with four or more, the servers get cores of
// their own and the client the rest, so neither steals the other's time.

#include <string>
#include <vector>

namespace harlune::bench {

struct CoreSplit {
  std::vector<int> server;  // empty when not pinned
  std::vector<int> client;
  std::string Describe() const;
};

CoreSplit SplitCores(std::size_t serverCores);

}  // namespace harlune::bench
