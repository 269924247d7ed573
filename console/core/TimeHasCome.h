#pragma once
// When a time that the console set ahead of the clock has come.

#include "console/model/DateTime.h"

namespace harlune::core {

// The time has come when now is at or after it, or when it lies more than longestWait ahead: the
// console never sets a time further ahead than that, so only a clock put back since (by hand, by a
// time server, or after a run with a wrong date) can make it so, and waiting for such a time would
// stop the work it is for. What the console then sets again counts from now.
bool TimeHasCome(model::TInstant time, model::TInstant now, model::TInstant::duration longestWait);

}  // namespace harlune::core
