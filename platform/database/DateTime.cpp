/*
 * Converts between the console's day counts and Firebird timestamps. The whole days shift by 15018
 * to the engine's epoch, and the fraction becomes ticks of 1/10000 second, taken as an absolute
 * value so a negative day still gets a forward time of day.
 */
#include "platform/database/DateTime.h"

#include <cmath>
#include <cstdint>

namespace harlune::database {
namespace {

// The database counts days from 17 November 1858; that day is 15018 days before 30 December 1899.
constexpr std::int64_t kDaysFrom1858To1899 = 15018;
constexpr std::int64_t kTicksPerDay = 24LL * 60 * 60 * 10000;  // ISC_TIME counts 1/10000 seconds

}  // namespace

ISC_TIMESTAMP ToIscTimestamp(double dateTime) {
  double wholeDays = std::trunc(dateTime);
  // For -1.25: whole days -1, ticks 0.25 × 864000000 = 216000000, date 15017; reading it back
  // gives -1 - 0.25.
  auto ticks = static_cast<std::int64_t>(std::llround(std::fabs(dateTime - wholeDays) * kTicksPerDay));
  if (ticks >= kTicksPerDay) {  // rounding reached the next midnight
    ticks -= kTicksPerDay;
    wholeDays += dateTime < 0 ? -1.0 : 1.0;
  }
  ISC_TIMESTAMP timestamp{};
  timestamp.timestamp_date = static_cast<ISC_DATE>(static_cast<std::int64_t>(wholeDays) + kDaysFrom1858To1899);
  timestamp.timestamp_time = static_cast<ISC_TIME>(ticks);
  return timestamp;
}

double FromIscTimestamp(const ISC_TIMESTAMP& timestamp) {
  const auto days = static_cast<double>(static_cast<std::int64_t>(timestamp.timestamp_date) - kDaysFrom1858To1899);
  const double fraction = static_cast<double>(timestamp.timestamp_time) / static_cast<double>(kTicksPerDay);
  return days < 0 ? days - fraction : days + fraction;
}

}  // namespace harlune::database
