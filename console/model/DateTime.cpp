/*
 * Converts between the console's day-count value, calendar parts, struct tm and system_clock
 * instants. The calendar work rests on two integer routines, DaysFromCivil and CivilFromDays,
 * which map a proleptic Gregorian date to and from a day count based on 1970; kUnixEpochDay moves
 * that count to the 1899 base. Split checks a value and rounds it to whole milliseconds before any
 * decoding, so every decoder sees the same day and time. The local-time functions go through
 * localtime_r and mktime and so follow the process's time zone.
 */
#include "console/model/DateTime.h"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

namespace harlune::model {

namespace {

// Days between 1 January 1970 and 30 December 1899.
constexpr int64_t kUnixEpochDay = 25569;
constexpr int64_t kMinDay = -693593;  // 1 January 0001
constexpr int64_t kMaxDay = 2958465;  // 31 December 9999

// Proleptic Gregorian day count relative to 1 January 1970 (H. Hinnant's algorithms).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March so that the leap day falls at the end: January and February
  // belong to the previous year.
  y -= m <= 2;
  // An era is a 400-year cycle of 146097 days; for negative years the subtraction makes the
  // division round down instead of toward zero.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Worked: 1970-01-01 gives y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080
  // - 719468 = 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Undoes the March start: a January or February date gets the following year.
  year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (month <= 2));
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Milliseconds since 30 December 1899 00:00 (negative values count the date part backwards and
// the time of day forwards, as the platform's value does).
struct DayAndTime {
  int64_t day;
  int64_t msOfDay;
};

DayAndTime Split(TDateTime value) {
  if (!std::isfinite(value) || value < static_cast<double>(kMinDay) ||
      value >= static_cast<double>(kMaxDay + 1)) {
    throw std::runtime_error("Invalid date-time value " + std::to_string(value));
  }
  // The magnitude is rounded to whole milliseconds and split, then only the day gets the sign
  // back. Example: -1.25 gives 108,000,000 ms, day 1 made -1, msOfDay 21,600,000, which is 06:00
  // on 29 December 1899.
  const auto totalMs = static_cast<int64_t>(std::llround(std::fabs(value) * kMSecsPerDay));
  int64_t day = totalMs / kMSecsPerDay;
  const int64_t msOfDay = totalMs % kMSecsPerDay;
  if (value < 0) day = -day;
  return {day, msOfDay};
}

}  // namespace

TDateTime EncodeDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
    throw std::runtime_error("Invalid date " + std::to_string(year) + "-" + std::to_string(month) + "-" +
                             std::to_string(day));
  }
  return static_cast<TDateTime>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                                kUnixEpochDay);
}

TDateTime EncodeTime(int hour, int minute, int second, int milliSecond) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || milliSecond < 0 ||
      milliSecond > 999) {
    throw std::runtime_error("Invalid time " + std::to_string(hour) + ":" + std::to_string(minute) + ":" +
                             std::to_string(second) + "." + std::to_string(milliSecond));
  }
  const int64_t ms = ((static_cast<int64_t>(hour) * 60 + minute) * 60 + second) * 1000 + milliSecond;
  return static_cast<TDateTime>(ms) / static_cast<TDateTime>(kMSecsPerDay);
}

TDateTime EncodeDateTime(const TDateTimeParts& parts) {
  const TDateTime date = EncodeDate(parts.Year, parts.Month, parts.Day);
  const TDateTime time = EncodeTime(parts.Hour, parts.Minute, parts.Second, parts.MilliSecond);
  // Before the base day the time is subtracted, to match Split: 29 December 1899 at 06:00 gives -1
  // - 0.25 = -1.25. Day 0 itself takes the adding branch.
  return date >= 0 ? date + time : date - time;
}

TDateTimeParts DecodeDateTime(TDateTime value) {
  const DayAndTime split = Split(value);
  TDateTimeParts parts;
  CivilFromDays(split.day - kUnixEpochDay, parts.Year, parts.Month, parts.Day);
  int64_t ms = split.msOfDay;
  parts.MilliSecond = static_cast<int>(ms % 1000);
  ms /= 1000;
  parts.Second = static_cast<int>(ms % 60);
  ms /= 60;
  parts.Minute = static_cast<int>(ms % 60);
  parts.Hour = static_cast<int>(ms / 60);
  return parts;
}

int64_t DayNumber(TDateTime value) { return Split(value).day; }

TDateTime FromTm(const std::tm& local) {
  // struct tm counts years from 1900 and months from 0; a leap second (tm_sec 60) is clamped to 59
  // because EncodeTime refuses 60.
  return EncodeDateTime({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                         local.tm_sec > 59 ? 59 : local.tm_sec, 0});
}

std::tm ToTm(TDateTime value) {
  const TDateTimeParts parts = DecodeDateTime(value);
  std::tm result{};
  result.tm_year = parts.Year - 1900;
  result.tm_mon = parts.Month - 1;
  result.tm_mday = parts.Day;
  result.tm_hour = parts.Hour;
  result.tm_min = parts.Minute;
  result.tm_sec = parts.Second;
  const int64_t day = DayNumber(value);
  // Example: day -1 gives (-1 + 7 + 6) % 7 = 5, a Friday; the +7 keeps a negative remainder from
  // going below zero.
  result.tm_wday = static_cast<int>(((day % 7) + 7 + 6) % 7);  // 30 December 1899 was a Saturday
  result.tm_yday = static_cast<int>(day - static_cast<int64_t>(EncodeDate(parts.Year, 1, 1)));
  result.tm_isdst = -1;
  return result;
}

TDateTime FromTimePoint(std::chrono::system_clock::time_point point) {
  using namespace std::chrono;
  const auto sinceEpoch = duration_cast<milliseconds>(point.time_since_epoch());
  // duration_cast truncates toward zero, so before 1970 the remainder is negative; the borrow
  // keeps ms in 0..999. Example: -1500 ms gives -1 s and -500 ms, then -2 s and 500 ms.
  auto seconds = duration_cast<std::chrono::seconds>(sinceEpoch);
  auto ms = sinceEpoch - seconds;
  if (ms.count() < 0) {
    seconds -= std::chrono::seconds(1);
    ms += std::chrono::seconds(1);
  }
  const std::time_t t = static_cast<std::time_t>(seconds.count());
  std::tm local{};
  if (::localtime_r(&t, &local) == nullptr) throw std::runtime_error("Unable to convert a time to local time");
  TDateTime result = FromTm(local);
  return result + static_cast<TDateTime>(ms.count()) / static_cast<TDateTime>(kMSecsPerDay);
}

std::chrono::system_clock::time_point ToTimePoint(TDateTime value) {
  const TDateTimeParts parts = DecodeDateTime(value);
  std::tm local = ToTm(value);
  const std::time_t t = std::mktime(&local);
  return std::chrono::system_clock::from_time_t(t) + std::chrono::milliseconds(parts.MilliSecond);
}

TDateTime Now() { return FromTimePoint(std::chrono::system_clock::now()); }

TInstant EarliestInstantOf(TDateTime value) {
  const TDateTimeParts parts = DecodeDateTime(value);
  const std::tm local = ToTm(value);
  std::optional<std::time_t> earliest;
  std::optional<std::time_t> earliestReading;
  // mktime reads the wall time once as standard and once as daylight time, and localtime_r turns
  // each instant back into a wall time.
  for (const int isDst : {0, 1}) {
    std::tm reading = local;
    reading.tm_isdst = isDst;
    const std::time_t t = std::mktime(&reading);
    std::tm back{};
    if (::localtime_r(&t, &back) == nullptr) continue;
    if (!earliestReading || t < *earliestReading) earliestReading = t;
    // A reading counts only when it comes back as the same date and time to the second; in the
    // repeated hour both readings do, and the earlier one is kept.
    const bool isThatTime = back.tm_year == local.tm_year && back.tm_mon == local.tm_mon &&
                            back.tm_mday == local.tm_mday && back.tm_hour == local.tm_hour &&
                            back.tm_min == local.tm_min && back.tm_sec == local.tm_sec;
    if (isThatTime && (!earliest || t < *earliest)) earliest = t;
  }
  // In the skipped hour neither reading comes back unchanged, so the earliest reading of all is
  // taken; if localtime_r failed for both, the value raises.
  const std::optional<std::time_t> chosen = earliest ? earliest : earliestReading;
  if (!chosen) throw std::runtime_error("Unable to convert a local time to an instant");
  return std::chrono::system_clock::from_time_t(*chosen) + std::chrono::milliseconds(parts.MilliSecond);
}

}  // namespace harlune::model
