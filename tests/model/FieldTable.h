/*
 * Lets a test check many fields of one record in a single table, with each mismatch reported under
 * the field's name and with both values shown. EXPECT_EQ compares the variants, and variants
 * holding different alternatives never compare equal. So an int64_t on one side and a double or
 * bool on the other fails even when the numbers look the same.
 */
#pragma once
// Compares a record's fields with a table of expected values, one line per field.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace harlune::test {

using FieldValue = std::variant<int64_t, bool, double, std::string>;

struct FieldCase {
  std::string name;
  FieldValue actual;
  FieldValue expected;
};

inline std::string Show(const FieldValue& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        // Strings are quoted so that an empty value, or one with blanks at its ends, is visible in
        // the failure message.
        if constexpr (std::is_same_v<T, std::string>) return "\"" + v + "\"";
        else if constexpr (std::is_same_v<T, bool>) return v ? "true" : "false";
        else return std::to_string(v);
      },
      value);
}

inline void ExpectFields(const std::vector<FieldCase>& table) {
  for (const FieldCase& c : table) {
    EXPECT_EQ(c.actual, c.expected) << c.name << " is " << Show(c.actual) << ", expected " << Show(c.expected);
  }
}

}  // namespace harlune::test
