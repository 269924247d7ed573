#pragma once
// The console's date-time value: days since 30 December 1899 00:00 local time, the fraction
// being the time of day. The zero value means "never". All conversions live here.

#include <chrono>
#include <cstdint>
#include <ctime>

namespace harlune::model {

using TDateTime = double;

inline constexpr TDateTime kZeroDateTime = 0.0;
inline constexpr int64_t kMSecsPerDay = 86'400'000;

// A date-time split into its parts; the value is rounded to the nearest millisecond first,
// so 23:59:59.9996 becomes 00:00:00.000 of the next day.
struct TDateTimeParts {
  int Year = 1899;
  int Month = 12;
  int Day = 30;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int MilliSecond = 0;
};

// Raises when the parts do not name a valid date (year 1..9999) or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int milliSecond);
TDateTime EncodeDateTime(const TDateTimeParts& parts);
// Raises when the value is not finite or lies outside the years 1..9999.
TDateTimeParts DecodeDateTime(TDateTime value);

// Days since 30 December 1899 of the value's calendar day (after millisecond rounding).
int64_t DayNumber(TDateTime value);

// Local wall-clock conversions.
TDateTime FromTimePoint(std::chrono::system_clock::time_point point);
std::chrono::system_clock::time_point ToTimePoint(TDateTime value);
TDateTime FromTm(const std::tm& local);
std::tm ToTm(TDateTime value);

// The current local date and time.
TDateTime Now();

using TInstant = std::chrono::system_clock::time_point;

// The earliest instant whose local date-time is the value: in the hour that repeats when the
// clocks go back the first of its two instants, and for a time in the hour skipped when they go
// forward the earlier of the two readings of it. A time read back from the database is thereby
// never taken for later than it was meant.
TInstant EarliestInstantOf(TDateTime value);

}  // namespace harlune::model
