#include "console/core/TimeHasCome.h"

#include <chrono>

namespace harlune::core {

namespace {
// Times read back from the database are kept to a tenth of a millisecond: the very moment that was
// set counts as reached.
constexpr auto kHalfMillisecond = std::chrono::microseconds(500);
}  // namespace

bool TimeHasCome(model::TInstant time, model::TInstant now, model::TInstant::duration longestWait) {
  return now + kHalfMillisecond >= time || time - now > longestWait;
}

}  // namespace harlune::core
