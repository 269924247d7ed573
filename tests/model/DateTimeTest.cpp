/*
 * Tests a date-time value that counts days from 30 December 1899, with the time of day as the
 * fraction: encoding and decoding of parts, rounding to the millisecond, errors for invalid parts
 * and values, conversions to the system clock and std::tm, and, in the Europe/Berlin zone set by
 * ScopedTimeZone, which instant a local time means when daylight saving time repeats or skips an
 * hour.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "console/model/DateTime.h"
#include "tests/fixtures/ScopedTimeZone.h"

using namespace harlune::model;

namespace {
// One millisecond as a fraction of a day of 86,400,000 milliseconds.
constexpr double kOneMs = 1.0 / 86400000.0;
}

TEST(DateTime, DayCountsFrom30December1899) {
  const struct {
    int y, m, d;
    double value;
  } cases[] = {{1899, 12, 30, 0}, {1899, 12, 31, 1}, {1900, 1, 1, 2}, {1900, 3, 1, 61},
               {2000, 1, 1, 36526}, {2024, 2, 29, 45351}, {2099, 12, 30, 73049}, {1899, 12, 29, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.value) << c.y << "-" << c.m << "-" << c.d;
    const TDateTimeParts parts = DecodeDateTime(c.value);
    EXPECT_EQ(parts.Year, c.y);
    EXPECT_EQ(parts.Month, c.m);
    EXPECT_EQ(parts.Day, c.d);
  }
}

TEST(DateTime, TimeIsTheFractionAndNegativeValuesCountTheTimeForwards) {
  EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_DOUBLE_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  // The whole part, -1, gives 29 December 1899, and the fraction, 0.25, still counts forward from
  // midnight to 06:00.
  const TDateTimeParts parts = DecodeDateTime(-1.25);
  EXPECT_EQ(parts.Day, 29);
  EXPECT_EQ(parts.Hour, 6);
  EXPECT_DOUBLE_EQ(EncodeDateTime({1899, 12, 29, 6, 0, 0, 0}), -1.25);
}

TEST(DateTime, DecodingRoundsToTheMillisecondAndCarriesIntoTheNextDay) {
  const TDateTime lastMs = EncodeDate(2024, 1, 31) + EncodeTime(23, 59, 59, 999);
  // 0.4 ms over 23:59:59.999 rounds down, while 0.6 ms rounds up to a whole second that carries
  // into 1 February at midnight.
  TDateTimeParts parts = DecodeDateTime(lastMs + 0.4 * kOneMs);
  EXPECT_EQ(parts.Day, 31);
  EXPECT_EQ(parts.MilliSecond, 999);
  parts = DecodeDateTime(lastMs + 0.6 * kOneMs);
  EXPECT_EQ(parts.Month, 2);
  EXPECT_EQ(parts.Day, 1);
  EXPECT_EQ(parts.Hour, 0);
  EXPECT_EQ(parts.MilliSecond, 0);
  // DayNumber rounds the same way, so it gives the day after the carry.
  EXPECT_EQ(DayNumber(lastMs + 0.6 * kOneMs), static_cast<int64_t>(EncodeDate(2024, 2, 1)));
}

TEST(DateTime, InvalidPartsAndValuesRaise) {
  EXPECT_THROW(EncodeDate(2023, 2, 29), std::runtime_error);
  EXPECT_THROW(EncodeDate(0, 1, 1), std::runtime_error);
  EXPECT_THROW(EncodeDate(2024, 13, 1), std::runtime_error);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), std::runtime_error);
  EXPECT_THROW(EncodeTime(0, 60, 0, 0), std::runtime_error);
  EXPECT_THROW(DecodeDateTime(std::nan("")), std::runtime_error);
  // 1e12 days lies beyond any year that can be encoded.
  EXPECT_THROW(DecodeDateTime(1e12), std::runtime_error);
}

TEST(DateTime, LocalClockConversionsAgree) {
  const auto point = std::chrono::system_clock::now();
  const TDateTime value = FromTimePoint(point);
  const auto back = ToTimePoint(value);
  EXPECT_LE(std::chrono::abs(std::chrono::duration_cast<std::chrono::milliseconds>(back - point)).count(), 1);
  const std::tm local = ToTm(value);
  // std::tm holds whole seconds, so FromTm gives the value cut to its second after adding half a
  // millisecond, as decoding rounds.
  EXPECT_DOUBLE_EQ(FromTm(local), std::floor(value * 86400.0 + 0.5 / 1000.0) / 86400.0);
  EXPECT_NEAR(Now(), value, 1.0 / 86400.0 * 5);
}

TEST(DateTime, BrokenDownTimeCarriesWeekdayAndYearDay) {
  const std::tm monday = ToTm(EncodeDate(2024, 1, 1));
  EXPECT_EQ(monday.tm_wday, 1);
  EXPECT_EQ(monday.tm_yday, 0);
  // Day zero, 30 December 1899, was a Saturday.
  const std::tm saturday = ToTm(kZeroDateTime);
  EXPECT_EQ(saturday.tm_wday, 6);
  // 2024 is a leap year, so its last day is yday 365, counting from 0.
  EXPECT_EQ(ToTm(EncodeDate(2024, 12, 31)).tm_yday, 365);
}

TEST(DateTime, EarliestInstantOfALocalTimeAcrossTheChangesOfDaylightSavingTime) {
  const harlune::testing::ScopedTimeZone berlin("Europe/Berlin");
  using harlune::testing::UtcInstant;
  const struct {
    const char* what;
    TDateTimeParts local;
    TInstant instant;
  } cases[] = {
      {"summer time", {2026, 7, 1, 12, 0, 0, 250}, UtcInstant(2026, 7, 1, 10, 0) + std::chrono::milliseconds(250)},
      {"winter time", {2026, 12, 1, 12, 0, 0, 0}, UtcInstant(2026, 12, 1, 11, 0)},
      {"the repeated hour: its first, summer-time instant", {2026, 10, 25, 2, 30, 0, 0}, UtcInstant(2026, 10, 25, 0, 30)},
      {"just after the repeated hour", {2026, 10, 25, 3, 0, 0, 0}, UtcInstant(2026, 10, 25, 2, 0)},
      {"the skipped hour: the earlier reading", {2026, 3, 29, 2, 30, 0, 0}, UtcInstant(2026, 3, 29, 0, 30)},
      {"just after the skipped hour", {2026, 3, 29, 3, 0, 0, 0}, UtcInstant(2026, 3, 29, 1, 0)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EarliestInstantOf(EncodeDateTime(c.local)), c.instant) << c.what;
  }
  // And back: every instant of the repeated hour has the local time it was made from.
  EXPECT_EQ(FromTimePoint(UtcInstant(2026, 10, 25, 1, 30)), EncodeDateTime({2026, 10, 25, 2, 30, 0, 0}));
}
