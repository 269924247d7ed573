#include "console/model/LocalInstant.h"

#include <cmath>

namespace harlune::model {

namespace {
// The database keeps times to a tenth of a millisecond; the console sets them to the millisecond.
constexpr TDateTime kHalfMillisecond = 0.5 / static_cast<TDateTime>(kMSecsPerDay);
}  // namespace

TLocalInstant LocalInstantOf(TInstant instant) { return {FromTimePoint(instant), instant}; }

bool KnownFor(const TKnownInstant& known, TDateTime local) {
  return known.has_value() && std::fabs(known->Local - local) < kHalfMillisecond;
}

TInstant InstantOf(const TKnownInstant& known, TDateTime local) {
  return KnownFor(known, local) ? known->Instant : EarliestInstantOf(local);
}

TKnownInstant KeptInstant(const TKnownInstant& known, const TKnownInstant& former, TDateTime local) {
  if (KnownFor(known, local)) return known;
  if (KnownFor(former, local)) return TLocalInstant{local, former->Instant};
  return TLocalInstant{local, EarliestInstantOf(local)};
}

}  // namespace harlune::model
