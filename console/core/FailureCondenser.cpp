/*
 * Collapses runs of the same failure: a failure is reported only when its kind changes, with the
 * repeats of the previous run.
 */
#include "console/core/FailureCondenser.h"

namespace harlune::core {

TFailureCondenser::TStep TFailureCondenser::Failed(const std::string& kind) {
  if (Current == kind) {
    ++Repeats;
    return {};
  }
  // For example, failures A, A, A, B: the two repeats of A are counted, and B returns true with 2.
  const TStep step{true, Repeats};
  Current = kind;
  Repeats = 0;
  return step;
}

int TFailureCondenser::Succeeded() {
  const int repeats = Repeats;
  // A success ends the run, so the next failure is reported again.
  Current.reset();
  Repeats = 0;
  return repeats;
}

}  // namespace harlune::core
