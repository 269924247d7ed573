#pragma once
// The console's date and time texts. Every text is made from one clock and one set of format
// settings; the program uses the local clock and the locale's formats, tests pass their own.

#include <functional>
#include <string>

#include "console/model/DateTime.h"

namespace harlune::model {

struct TFormatSettings {
  std::string ShortDateFormat = "%d/%m/%Y";  // strftime patterns
  std::string LongTimeFormat = "%H:%M:%S";
  char TimeSeparator = ':';

  // The short date and long time formats of the current LC_TIME locale.
  static TFormatSettings FromLocale();
};

struct TDateTimeTextContext {
  std::function<TDateTime()> Clock = Now;
  TFormatSettings Format;

  // The local clock and the locale's formats.
  static TDateTimeTextContext System();
};

// The short date, then a blank and the long time unless the time is 00:00:00.
std::string DateTimeToStr(TDateTime value, const TFormatSettings& format);
// The long time alone (log lines, e-mails and the job count panel show times without a date).
std::string TimeToStr(TDateTime value, const TFormatSettings& format);

// "------" for the zero date-time; "Today at hh:mm:ss", "Yesterday at hh:mm", "Tomorrow at hh:mm",
// else DateTimeToStr. The empty text for a value that is not a date-time at all.
std::string DateTimeToFriendlyStr(TDateTime value, const TDateTimeTextContext& context = TDateTimeTextContext::System());
// "------" for the zero date-time, else the time since the value: "< 1 minute ago",
// "N Minute(s) ago", "N Hour(s) ago", "N Hour(s), M Minute(s) ago" or "N Day(s), M Hour(s) ago".
// A value later than now counts as now.
std::string DateTimeToAgeStr(TDateTime value, const TDateTimeTextContext& context = TDateTimeTextContext::System());

}  // namespace harlune::model
