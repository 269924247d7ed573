/*
 * Computes the OK gauge: JobsOKPercentage counts ticked jobs and their successes, OkPercentage
 * rounds the share to tenths, and the colour and text follow from that value.
 */
#include "console/core/OkGauge.h"

#include <cmath>

namespace harlune::core {

double OkPercentage(int64_t succeeded, int64_t ticked) {
  if (ticked <= 0) return 100.0;
  // Tenths of a percent, rounded in whole numbers so that a tie is recognised exactly.
  const int64_t numerator = 1000 * succeeded;
  int64_t tenths = numerator / ticked;
  const int64_t twiceRemainder = 2 * (numerator % ticked);
  // A remainder of exactly half goes to the even tenth. With 3 of 16, 3000/16 is 187 remainder 8,
  // a tie, and 187 is odd, so the result is 18.8.
  if (twiceRemainder > ticked || (twiceRemainder == ticked && tenths % 2 != 0)) ++tenths;
  return static_cast<double>(tenths) / 10.0;
}

double JobsOKPercentage(const model::THLJobList& jobs) {
  int64_t ticked = 0;
  int64_t succeeded = 0;
  for (const model::THLJob& job : jobs) {
    if (!job.Selected) continue;
    ++ticked;
    if (job.LastResultSuccess) ++succeeded;
  }
  return OkPercentage(succeeded, ticked);
}

TRgb OkGaugeColour(double percentage) {
  if (percentage == 100.0) return kSuccessColour;
  if (percentage < 80.0) return kFailureColour;
  return kAmberColour;
}

std::string OkGaugeText(double percentage, char decimalSeparator) {
  // Turns the value back into whole tenths, so 18.8 prints as 18, the separator, then 8.
  const auto tenths = static_cast<int64_t>(std::llround(percentage * 10.0));
  return std::to_string(tenths / 10) + decimalSeparator + std::to_string(tenths % 10) + "% OK";
}

}  // namespace harlune::core
