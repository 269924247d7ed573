#pragma once
// A failure that repeats is logged once: its first line, and afterwards, when things work again
// or another failure takes its place, how many times it came again. Pure state, no clock.

#include <optional>
#include <string>

namespace harlune::core {

class TFailureCondenser {
 public:
  struct TStep {
    bool LogFailure = false;  // a new failure: log its line now
    int EndedRepeats = 0;     // the unlogged repeats of the failure it took the place of
  };

  // A failure of the given kind: the same kind as the one before is only counted.
  TStep Failed(const std::string& kind);
  // Things work again: the unlogged repeats of the failure that ended (0 when none was under way).
  int Succeeded();

 private:
  std::optional<std::string> Current;
  int Repeats = 0;
};

}  // namespace harlune::core
