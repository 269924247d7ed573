#pragma once
// A local date-time together with the instant it stands for. The console stores and shows local
// times, but local time repeats an hour when the clocks go back and skips one when they go
// forward, so how far away a time lies is measured between instants.

#include <optional>

#include "console/model/DateTime.h"

namespace harlune::model {

struct TLocalInstant {
  TDateTime Local = kZeroDateTime;
  TInstant Instant{};
};

// The instant with its local date-time.
TLocalInstant LocalInstantOf(TInstant instant);

// A stored local time's instant as this console knew it when it set the time: it counts only
// while the field still holds that local time (to the millisecond, as the database keeps it).
using TKnownInstant = std::optional<TLocalInstant>;

bool KnownFor(const TKnownInstant& known, TDateTime local);

// The known instant of the local time, else the earliest instant that local time names.
TInstant InstantOf(const TKnownInstant& known, TDateTime local);

// The known instant when it holds for the local time, else the former's when that holds for it (a
// record stored or read again with the time unchanged), else the earliest instant it names.
TKnownInstant KeptInstant(const TKnownInstant& known, const TKnownInstant& former, TDateTime local);

}  // namespace harlune::model
