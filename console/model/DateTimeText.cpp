/*
 * Turns console date-time values into display texts: plain date and time through strftime with
 * locale-derived patterns, and friendly or age texts measured against the clock the context
 * supplies. The friendly and age forms compare whole day numbers or rounded milliseconds with that
 * clock, so a fixed test clock gives repeatable text. The time separator is read out of the time
 * pattern.
 */
#include "console/model/DateTimeText.h"

#include <langinfo.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace harlune::model {

namespace {

constexpr int64_t kMSecsPerMinute = 60'000;
constexpr int64_t kMSecsPerHour = 3'600'000;

bool IsDateTime(TDateTime value) {
  try {
    (void)DecodeDateTime(value);
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

std::string Format(TDateTime value, const std::string& pattern) {
  if (pattern.empty()) return {};
  const std::tm parts = ToTm(value);
  std::array<char, 256> buffer{};
  // strftime returns 0 when the text does not fit in 256 bytes, so an overlong result comes back
  // empty, not cut short.
  const std::size_t length = std::strftime(buffer.data(), buffer.size(), pattern.c_str(), &parts);
  return std::string(buffer.data(), length);
}

std::string TwoDigits(int number) {
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "%02d", number);
  return text.data();
}

std::string ClockTime(const TDateTimeParts& parts, char separator, bool withSeconds) {
  std::string text = TwoDigits(parts.Hour) + separator + TwoDigits(parts.Minute);
  if (withSeconds) text += separator + TwoDigits(parts.Second);
  return text;
}

// The character that follows the hour in a time pattern such as "%H:%M:%S".
char SeparatorOf(std::string_view pattern) {
  for (std::size_t i = 0; i + 2 < pattern.size(); ++i) {
    if (pattern[i] == '%' && (pattern[i + 1] == 'H' || pattern[i + 1] == 'I') && pattern[i + 2] != '%') {
      return pattern[i + 2];
    }
  }
  return ':';
}

}  // namespace

TFormatSettings TFormatSettings::FromLocale() {
  TFormatSettings format;
  if (const char* date = ::nl_langinfo(D_FMT); date != nullptr && date[0] != '\0') format.ShortDateFormat = date;
  if (const char* time = ::nl_langinfo(T_FMT); time != nullptr && time[0] != '\0') format.LongTimeFormat = time;
  format.TimeSeparator = SeparatorOf(format.LongTimeFormat);
  return format;
}

TDateTimeTextContext TDateTimeTextContext::System() { return {Now, TFormatSettings::FromLocale()}; }

std::string DateTimeToStr(TDateTime value, const TFormatSettings& format) {
  const TDateTimeParts parts = DecodeDateTime(value);
  std::string text = Format(value, format.ShortDateFormat);
  // The time as the long time format shows it, to the second: 00:00:00 leaves it out.
  if (parts.Hour != 0 || parts.Minute != 0 || parts.Second != 0) {
    text += " " + Format(value, format.LongTimeFormat);
  }
  return text;
}

std::string TimeToStr(TDateTime value, const TFormatSettings& format) { return Format(value, format.LongTimeFormat); }

std::string DateTimeToFriendlyStr(TDateTime value, const TDateTimeTextContext& context) {
  // The zero test comes before the validity test, so 0.0 gives "------" even though it also
  // decodes as 30 December 1899.
  if (value == kZeroDateTime) return "------";
  if (!IsDateTime(value)) return {};
  try {
    const TDateTimeParts parts = DecodeDateTime(value);
    const int64_t day = DayNumber(value);
    // Days are compared as whole day numbers: with today on day 45000, a value on day 44999 gives
    // "Yesterday at 14:05".
    const int64_t today = DayNumber(context.Clock());
    const char separator = context.Format.TimeSeparator;
    if (day == today) return "Today at " + ClockTime(parts, separator, true);
    if (day == today - 1) return "Yesterday at " + ClockTime(parts, separator, false);
    if (day == today + 1) return "Tomorrow at " + ClockTime(parts, separator, false);
  } catch (const std::runtime_error&) {
    // A clock that cannot be read: fall back to the plain date and time below.
  }
  return DateTimeToStr(value, context.Format);
}

std::string DateTimeToAgeStr(TDateTime value, const TDateTimeTextContext& context) {
  if (value == kZeroDateTime) return "------";
  const TDateTime age = context.Clock() - value;
  if (!std::isfinite(age) || !IsDateTime(value)) return {};
  // Whole milliseconds first, so that days, hours and minutes all come from the same rounded age.
  const int64_t ms = age > 0 ? static_cast<int64_t>(std::llround(age * static_cast<double>(kMSecsPerDay))) : 0;
  // A value later than now gives ms 0 and so "< 1 minute ago". Example: an age of 1.5 days is
  // 129,600,000 ms, giving 1 day and 12 hours, "1 Day(s), 12 Hour(s) ago"; once days > 0 the
  // minutes are dropped.
  const int64_t days = ms / kMSecsPerDay;
  const int64_t hours = ms % kMSecsPerDay / kMSecsPerHour;
  const int64_t minutes = ms % kMSecsPerHour / kMSecsPerMinute;
  const std::string h = std::to_string(hours);
  const std::string m = std::to_string(minutes);
  if (days > 0) return std::to_string(days) + " Day(s), " + h + " Hour(s) ago";
  if (hours == 0 && minutes == 0) return "< 1 minute ago";
  if (hours == 0) return m + " Minute(s) ago";
  if (minutes == 0) return h + " Hour(s) ago";
  return h + " Hour(s), " + m + " Minute(s) ago";
}

}  // namespace harlune::model
