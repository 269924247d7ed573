#pragma once
// Date-times as the console keeps them: days since 30 December 1899 00:00, the fraction being the
// time of day (for a negative count the fraction still counts forward from midnight).

#include <ibase.h>

namespace harlune::database {

// A date-time value kept apart from plain floating-point numbers in parameters and fields.
struct DateTimeValue {
  double days = 0.0;
  friend bool operator==(const DateTimeValue&, const DateTimeValue&) = default;
};

// 30 December 1899 00:00, which means "never".
inline constexpr double kZeroDateTime = 0.0;

ISC_TIMESTAMP ToIscTimestamp(double dateTime);
double FromIscTimestamp(const ISC_TIMESTAMP& timestamp);

}  // namespace harlune::database
