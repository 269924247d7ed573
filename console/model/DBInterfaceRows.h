#pragma once
// Reads the fields of one row in the order of the statement's columns, with the console's
// conversions: flags true only for "T", yes/no answers 0 for "T" and 1 otherwise, NULL as the
// empty text, 0, false or the zero date-time.

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/model/DateTime.h"
#include "platform/database/Query.h"

namespace harlune::model {

class TFieldCursor {
 public:
  explicit TFieldCursor(const database::Query& query) : query_(query) {}

  int32_t Int() { return Next().AsInt32(); }
  std::string Text() { return Next().AsText(); }
  bool Flag() { return Next().AsFlag(); }
  int32_t YesNo() { return Next().AsFlag() ? 0 : 1; }
  TDateTime DateTime() { return Next().AsDateTime(); }

 private:
  const database::Value& Next() { return query_.Field(index_++); }

  const database::Query& query_;
  std::size_t index_ = 0;
};

}  // namespace harlune::model
