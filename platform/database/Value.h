#pragma once
// One typed value as it travels to or from the database: NULL, an integer, a floating-point
// number, a text, a date-time or a Boolean. Reading converts as the console expects: NULL reads
// as the empty text, 0, false or the zero date-time.

#include <cstdint>
#include <string>
#include <variant>

#include "platform/database/DateTime.h"

namespace harlune::database {

class Value {
 public:
  using Storage = std::variant<std::monostate, std::int64_t, double, std::string, DateTimeValue, bool>;

  Value() = default;
  explicit Value(Storage storage) : storage_(std::move(storage)) {}

  static Value Null() { return Value(); }
  static Value Integer(std::int64_t value) { return Value(Storage(value)); }
  static Value Text(std::string value) { return Value(Storage(std::move(value))); }
  static Value DateTime(double days) { return Value(Storage(DateTimeValue{days})); }
  // A flag as one character: "T" for true, "F" for false.
  static Value Flag(bool value) { return Text(value ? "T" : "F"); }

  bool IsNull() const { return std::holds_alternative<std::monostate>(storage_); }
  const Storage& Raw() const { return storage_; }

  // Raise DatabaseError when the value cannot be read as asked (a text that is no number).
  std::int64_t AsInteger() const;
  std::int32_t AsInt32() const;
  double AsDouble() const;
  std::string AsText() const;
  double AsDateTime() const;
  // True only for the text "T".
  bool AsFlag() const;

 private:
  Storage storage_;
};

}  // namespace harlune::database
