/*
 * Checks how day-fraction date-times become text: a friendly form that names today, yesterday and
 * tomorrow, an age form that counts back from a clock, and plain forms built from locale format
 * settings. FixedClock pins the context's clock to 14:30 on a fixed day and sets day/month/year
 * dates, so each expected string depends only on the value passed in. Its separator argument swaps
 * the time separator in both the format string and the settings at once.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "console/model/DateTimeText.h"

using namespace harlune::model;

namespace {

// TDateTime counts in days, so one second is 1/86400 of a day; the other units are scaled from it.
constexpr double kSecond = 1.0 / 86400.0;
constexpr double kMinute = 60 * kSecond;
constexpr double kHour = 60 * kMinute;
constexpr double kMs = kSecond / 1000.0;

const TDateTime kToday = EncodeDate(2024, 3, 15);
// kToday is midnight, and kNow is the fixed moment that every friendly and age case is measured
// against.
const TDateTime kNow = kToday + EncodeTime(14, 30, 0, 0);

TDateTimeTextContext FixedClock(char separator = ':') {
  TDateTimeTextContext context;
  context.Clock = [] { return kNow; };
  context.Format.ShortDateFormat = "%d/%m/%Y";
  // The long time format is built from the separator too, so the date-plus-time fallback follows
  // it as well as the friendly "at" form.
  context.Format.LongTimeFormat = std::string("%H") + separator + "%M" + separator + "%S";
  context.Format.TimeSeparator = separator;
  return context;
}

TDateTime At(TDateTime day, int h, int m, int s = 0) { return day + EncodeTime(h, m, s, 0); }

}  // namespace

TEST(FriendlyDateText, NamesTheDayAroundToday) {
  const struct {
    TDateTime value;
    const char* text;
  } cases[] = {
      {kZeroDateTime, "------"},
      {kSecond, "30/12/1899 00:00:01"},
      {At(kToday, 9, 5, 7), "Today at 09:05:07"},
      {At(kToday, 0, 0, 0), "Today at 00:00:00"},
      {At(kToday, 23, 59, 59), "Today at 23:59:59"},
      {At(kToday - 1, 23, 59), "Yesterday at 23:59"},
      {At(kToday - 1, 0, 0), "Yesterday at 00:00"},
      {At(kToday + 1, 8, 15, 40), "Tomorrow at 08:15"},
      {At(kToday - 2, 23, 59), "13/03/2024 23:59:00"},
      {At(kToday + 2, 0, 0), "17/03/2024"},
      {At(kToday + 2, 0, 0) + 400 * kMs, "17/03/2024"},
      {At(kToday, 23, 59, 59) + 999 * kMs + 0.6 * kMs, "Tomorrow at 00:00"},
      {std::nan(""), ""},
  };
  // Zero reads as dashes and NaN as empty. Today shows seconds, while yesterday and tomorrow show
  // only minutes. Other days fall back to the short date plus the long time, and for those days a
  // time of exactly midnight is left out. The value is taken to the nearest millisecond first:
  // 23:59:59 plus 999.6 ms today becomes tomorrow's 00:00, while 400 ms past midnight still shows
  // the date alone.
  for (const auto& c : cases) EXPECT_EQ(DateTimeToFriendlyStr(c.value, FixedClock()), c.text) << c.value;
}

TEST(FriendlyDateText, UsesTheTimeSeparatorOfTheFormatSettings) {
  // The custom separator reaches all three forms: today's seconds, yesterday's minutes, and the
  // long time of an older date.
  EXPECT_EQ(DateTimeToFriendlyStr(At(kToday, 9, 5, 7), FixedClock('.')), "Today at 09.05.07");
  EXPECT_EQ(DateTimeToFriendlyStr(At(kToday - 1, 7, 8), FixedClock('.')), "Yesterday at 07.08");
  EXPECT_EQ(DateTimeToFriendlyStr(At(kToday - 9, 7, 8, 9), FixedClock('.')), "06/03/2024 07.08.09");
}

TEST(AgeText, CountsDaysHoursAndMinutes) {
  const struct {
    TDateTime age;
    const char* text;
  } cases[] = {
      {0, "< 1 minute ago"},
      {59 * kSecond, "< 1 minute ago"},
      {61 * kSecond, "1 Minute(s) ago"},
      {59 * kMinute + 59 * kSecond, "59 Minute(s) ago"},
      {kHour - 0.6 * kMs, "59 Minute(s) ago"},
      {kHour - 0.4 * kMs, "1 Hour(s) ago"},
      {2 * kHour, "2 Hour(s) ago"},
      {2 * kHour + 5 * kMinute, "2 Hour(s), 5 Minute(s) ago"},
      {23 * kHour + 59 * kMinute, "23 Hour(s), 59 Minute(s) ago"},
      {1.0, "1 Day(s), 0 Hour(s) ago"},
      {1.0 - 0.4 * kMs, "1 Day(s), 0 Hour(s) ago"},
      {26 * kHour + 30 * kMinute, "1 Day(s), 2 Hour(s) ago"},
      {3.0 + 59 * kMinute, "3 Day(s), 0 Hour(s) ago"},
      {-5 * kMinute, "< 1 minute ago"},
  };
  // Each age is subtracted from kNow. Under a minute, and any time in the future, reads "< 1
  // minute ago". Under an hour shows minutes only, under a day shows hours and minutes, and from
  // one day on shows days and hours with the minutes dropped. Ages round at half a millisecond: an
  // hour less 0.4 ms counts as a full hour, and an hour less 0.6 ms as 59 minutes.
  for (const auto& c : cases) EXPECT_EQ(DateTimeToAgeStr(kNow - c.age, FixedClock()), c.text) << c.age * 86400.0;
}

TEST(AgeText, ZeroMeansNeverButTheNextSecondIsADate) {
  EXPECT_EQ(DateTimeToAgeStr(kZeroDateTime, FixedClock()), "------");
  // One second past zero is an ordinary date, so its age is the whole span up to now: kToday's day
  // count, plus 14 hours, with the 30 minutes dropped.
  EXPECT_EQ(DateTimeToAgeStr(kSecond, FixedClock()), "45366 Day(s), 14 Hour(s) ago");
  EXPECT_EQ(DateTimeToAgeStr(std::nan(""), FixedClock()), "");
}

TEST(DateTimeFormats, TakeTheLocalesShortDateAndLongTime) {
  // Setting the C locale first makes FromLocale read fixed formats, whatever the machine's own
  // time settings are.
  std::setlocale(LC_TIME, "C");
  const TFormatSettings format = TFormatSettings::FromLocale();
  EXPECT_EQ(format.ShortDateFormat, "%m/%d/%y");
  EXPECT_EQ(format.LongTimeFormat, "%H:%M:%S");
  EXPECT_EQ(format.TimeSeparator, ':');
  EXPECT_EQ(DateTimeToStr(At(kToday, 7, 8, 9), format), "03/15/24 07:08:09");
  EXPECT_EQ(TimeToStr(At(kToday, 7, 8, 9), format), "07:08:09");
  // Without a context the friendly form uses the real clock, so the current moment reads as today.
  EXPECT_EQ(DateTimeToFriendlyStr(Now()).rfind("Today at ", 0), 0u);
}
