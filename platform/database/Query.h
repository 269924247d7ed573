#pragma once
// One SQL statement on a transaction. The text may hold ":Name" parameters, which are set by name
// (without regard to case) and sent as positional parameters; a parameter left unset is NULL.
// Values are never pasted into the text. A reading statement is opened and its rows fetched in
// order with Next; the fields of the current row are read by position or by name.

#include <ibase.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/database/SqlText.h"
#include "platform/database/Value.h"

namespace harlune::database {

class Transaction;

class Query {
 public:
  explicit Query(Transaction& transaction);
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  // Replaces the statement text; every parameter starts unset (NULL).
  void SetSQL(std::string_view sql);

  // Raise DatabaseError when the text has no parameter of that name.
  void SetParam(std::string_view name, Value value);
  void SetInteger(std::string_view name, std::int64_t value) { SetParam(name, Value::Integer(value)); }
  void SetText(std::string_view name, std::string value) { SetParam(name, Value::Text(std::move(value))); }
  void SetDateTime(std::string_view name, double days) { SetParam(name, Value::DateTime(days)); }
  void SetFlag(std::string_view name, bool value) { SetParam(name, Value::Flag(value)); }
  void SetNull(std::string_view name) { SetParam(name, Value::Null()); }

  // Runs a statement that returns no rows.
  void ExecSQL();
  // Runs a reading statement; the first Next moves to its first row.
  void Open();
  // Fetches the next row; false after the last one.
  bool Next();
  // Ends the reading of rows; also done by SetSQL and the destructor.
  void Close() noexcept;

  std::size_t FieldCount() const { return fields_.size(); }
  std::string FieldName(std::size_t index) const;
  const Value& Field(std::size_t index) const;
  const Value& FieldByName(std::string_view name) const;

 private:
  struct Buffer;
  void Prepare();
  void BindParameters();
  void Execute();
  void FreeStatement() noexcept;
  void ReadRow();

  Transaction& transaction_;
  PositionalSql sql_;
  std::vector<std::pair<std::string, Value>> params_;  // by name, in order of first mention
  isc_stmt_handle statement_ = 0;
  std::unique_ptr<Buffer> buffer_;
  bool cursorOpen_ = false;
  std::vector<Value> fields_;
};

}  // namespace harlune::database
