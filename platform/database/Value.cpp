/*
 * Converts a Value's stored alternative into the type a caller asks for, using one visitor per
 * reader, with Overloaded joining the lambdas into a single visitor. Texts are parsed strictly and
 * raise DatabaseError when they hold no number. Date-times render as "YYYY-MM-DD hh:mm:ss" through
 * ToIscTimestamp and a civil-date calculation.
 */
#include "platform/database/Value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/database/DatabaseError.h"

namespace harlune::database {
namespace {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

// Ignores spaces at both ends and one leading "+", which from_chars does not accept; the rest must
// be read whole, so " +42 " gives 42 while "42x", "" and all blanks raise.
std::int64_t ParseInteger(const std::string& text) {
  std::size_t begin = text.find_first_not_of(' ');
  std::size_t end = text.find_last_not_of(' ');
  std::int64_t value = 0;
  if (begin != std::string::npos) {
    const char* first = text.data() + begin;
    const char* last = text.data() + end + 1;
    if (*first == '+') {
      ++first;
    }
    auto [pointer, error] = std::from_chars(first, last, value);
    if (error == std::errc() && pointer == last) {
      return value;
    }
  }
  throw DatabaseError("\"" + text + "\" is not a valid integer value");
}

double ParseDouble(const std::string& text) {
  double value = 0;
  // Unlike ParseInteger, no blanks are trimmed, so " 1.5" raises.
  auto [pointer, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || pointer != text.data() + text.size()) {
    throw DatabaseError("\"" + text + "\" is not a valid floating point value");
  }
  return value;
}

std::string FormatDateTime(double days) {
  const ISC_TIMESTAMP timestamp = ToIscTimestamp(days);
  // Civil date from the day number (days since 1 March 0000, proleptic Gregorian calendar).
  const std::int64_t z = static_cast<std::int64_t>(timestamp.timestamp_date) + 678881;
  // The adjustment for negative z makes the division round down, so days before the first era fall
  // into era -1.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const std::int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
  // Months are counted from March (mp 0), so a leap day ends the year; mp 10 and 11 become January
  // and February, which belong to the next calendar year.
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  // ISC_TIME counts ten-thousandths of a second; the fraction of a second is dropped.
  const std::int64_t seconds = timestamp.timestamp_time / 10000;
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

}  // namespace

std::int64_t Value::AsInteger() const {
  // A floating value rounds half away from zero (2.5 gives 3, -2.5 gives -3), while a date-time
  // drops its fraction of a day toward zero, so 1.75 days gives 1.
  return std::visit(Overloaded{
                        [](std::monostate) -> std::int64_t { return 0; },
                        [](std::int64_t v) { return v; },
                        [](double v) { return static_cast<std::int64_t>(std::llround(v)); },
                        [](const std::string& v) { return ParseInteger(v); },
                        [](DateTimeValue v) { return static_cast<std::int64_t>(std::trunc(v.days)); },
                        [](bool v) -> std::int64_t { return v ? 1 : 0; },
                    },
                    storage_);
}

std::int32_t Value::AsInt32() const {
  const std::int64_t value = AsInteger();
  // Checked on the 64-bit result, so 3000000000 raises instead of wrapping.
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    throw DatabaseError(std::to_string(value) + " is out of the range of a 32-bit integer");
  }
  return static_cast<std::int32_t>(value);
}

double Value::AsDouble() const {
  return std::visit(Overloaded{
                        [](std::monostate) { return 0.0; },
                        [](std::int64_t v) { return static_cast<double>(v); },
                        [](double v) { return v; },
                        [](const std::string& v) { return ParseDouble(v); },
                        [](DateTimeValue v) { return v.days; },
                        [](bool v) { return v ? 1.0 : 0.0; },
                    },
                    storage_);
}

std::string Value::AsText() const {
  return std::visit(Overloaded{
                        [](std::monostate) { return std::string(); },
                        [](std::int64_t v) { return std::to_string(v); },
                        [](double v) {
                          char text[32];
                          // %.15g keeps 15 significant digits, so 0.1 prints as "0.1" and 1e20 as
                          // "1e+20".
                          std::snprintf(text, sizeof text, "%.15g", v);
                          return std::string(text);
                        },
                        [](const std::string& v) { return v; },
                        [](DateTimeValue v) { return FormatDateTime(v.days); },
                        [](bool v) { return std::string(v ? "True" : "False"); },
                    },
                    storage_);
}

double Value::AsDateTime() const {
  // Integers and floats are taken as a count of days; texts and Booleans are never converted and
  // raise.
  return std::visit(Overloaded{
                        [](std::monostate) { return kZeroDateTime; },
                        [](std::int64_t v) { return static_cast<double>(v); },
                        [](double v) { return v; },
                        [](const std::string& v) -> double {
                          throw DatabaseError("\"" + v + "\" is not a valid date-time value");
                        },
                        [](DateTimeValue v) { return v.days; },
                        [](bool) -> double { throw DatabaseError("A Boolean is not a valid date-time value"); },
                    },
                    storage_);
}

bool Value::AsFlag() const {
  // Any stored alternative other than a text, NULL and Booleans included, reads false.
  const auto* text = std::get_if<std::string>(&storage_);
  return text != nullptr && *text == "T";
}

}  // namespace harlune::database
