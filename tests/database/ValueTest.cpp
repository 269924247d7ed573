/*
 * Checks how a Value holding text, an integer, a flag, a date-time or null reads back as each
 * other kind, including which text counts as a number or a flag. It also checks how ToIscTimestamp
 * and FromIscTimestamp turn a count of days since the zero date-time into a database date and time
 * and back.
 */
#include <gtest/gtest.h>

#include "platform/database/DatabaseError.h"
#include "platform/database/DateTime.h"
#include "platform/database/Value.h"

using harlune::database::DatabaseError;
using harlune::database::FromIscTimestamp;
using harlune::database::ToIscTimestamp;
using harlune::database::Value;

TEST(Value, NullReadsAsEmptyZeroFalseAndTheZeroDateTime) {
  const Value null = Value::Null();
  EXPECT_TRUE(null.IsNull());
  EXPECT_EQ(null.AsText(), "");
  EXPECT_EQ(null.AsInteger(), 0);
  EXPECT_FALSE(null.AsFlag());
  EXPECT_EQ(null.AsDateTime(), 0.0);
}

// Only the exact text "T" or Flag(true) reads as true, so case and trailing spaces matter, unlike
// the integer reading below, where spaces around the digits are allowed.
TEST(Value, AFlagReadsTrueOnlyForAnUpperCaseT) {
  const std::pair<Value, bool> cases[] = {
      {Value::Text("T"), true},  {Value::Text("t"), false}, {Value::Text("F"), false},
      {Value::Text(""), false},  {Value::Text("T "), false}, {Value::Null(), false},
      {Value::Flag(true), true}, {Value::Flag(false), false},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(value.AsFlag(), expected) << value.AsText();
  }
}

TEST(Value, ConvertsBetweenTypesAndRejectsTextThatIsNoNumber) {
  EXPECT_EQ(Value::Text(" 42 ").AsInteger(), 42);
  EXPECT_EQ(Value::Text("-7").AsInt32(), -7);
  EXPECT_EQ(Value::Integer(12).AsText(), "12");
  EXPECT_EQ(Value::DateTime(73049.5).AsText(), "2099-12-30 12:00:00");
  EXPECT_EQ(Value::DateTime(0).AsText(), "1899-12-30 00:00:00");
  EXPECT_THROW(Value::Text("12a").AsInteger(), DatabaseError);
  // Since 1 << 40 is 1099511627776, which is above the 32-bit range, AsInt32 throws instead of
  // cutting the value down.
  EXPECT_THROW(Value::Integer(1LL << 40).AsInt32(), DatabaseError);
}

TEST(DateTime, ConvertsToTheDatabaseTimestampAndBack) {
  struct Case {
    double days;
    ISC_DATE date;
    ISC_TIME time;
  };
  // The time counts units of 1/10000 s, so 0.25 day is 21600 s, or 216000000. For -1.25, the whole
  // part picks the day and the fraction is still 6:00. For 1 - 1e-12, the time rounds to a full
  // day, which moves into the date.
  const Case cases[] = {
      {0.0, 15018, 0},                 // 30 December 1899, the zero date-time
      {73049.0, 73049 + 15018, 0},     // 30 December 2099
      {45000.25, 45000 + 15018, 216000000},
      {1.0 - 1e-12, 15018 + 1, 0},     // rounding up to the next midnight
      {-1.25, 15018 - 1, 216000000},   // before the zero date the fraction still counts forward
  };
  for (const Case& c : cases) {
    const ISC_TIMESTAMP timestamp = ToIscTimestamp(c.days);
    EXPECT_EQ(timestamp.timestamp_date, c.date) << c.days;
    EXPECT_EQ(timestamp.timestamp_time, c.time) << c.days;
  }
  // 1e-8 day is about 0.86 ms, so the round trip must keep the time to within one millisecond.
  for (double days : {0.0, 73049.0, 45000.123456, -1.25, 2.5}) {
    EXPECT_NEAR(FromIscTimestamp(ToIscTimestamp(days)), days, 1e-8) << days;
  }
}
