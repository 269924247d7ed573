#pragma once
// The OK gauge: the share of ticked jobs whose last result succeeded, and its colour and text.

#include <cstdint>
#include <string>

#include "console/core/ViewColours.h"
#include "console/model/HLJobList.h"

namespace harlune::core {

// 100 x succeeded / ticked to one decimal, a tie going to the even digit; 100.0 with no ticked job.
double OkPercentage(int64_t succeeded, int64_t ticked);
double JobsOKPercentage(const model::THLJobList& jobs);

// Success colour at 100.0, amber from 80.0 up to 99.9, failure colour below 80.0.
TRgb OkGaugeColour(double percentage);
// One decimal with the given separator, then "% OK".
std::string OkGaugeText(double percentage, char decimalSeparator);

}  // namespace harlune::core
