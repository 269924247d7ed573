#pragma once
// The date bounds that the two time-window reads write into their statement text. They are made
// from the clock only, never from outside input.

#include <cstdio>
#include <string>

#include "console/model/DateTime.h"

namespace harlune::model {

// "yyyy-mm-dd"
inline std::string SqlDateText(TDateTime value) {
  const TDateTimeParts parts = DecodeDateTime(value);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.Year, parts.Month, parts.Day);
  return text;
}

// "yyyy-mm-dd hh:nn:ss", the fraction of the second dropped.
inline std::string SqlDateTimeText(TDateTime value) {
  const TDateTimeParts parts = DecodeDateTime(value);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", parts.Year, parts.Month, parts.Day, parts.Hour,
                parts.Minute, parts.Second);
  return text;
}

}  // namespace harlune::model
