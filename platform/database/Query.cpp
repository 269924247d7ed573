/*
 * Runs one SQL statement inside a Transaction through the client's DSQL calls. SetSQL stores the
 * text with its named parameters rewritten to markers and starts every parameter as null. Each
 * ExecSQL or Open then prepares the statement afresh (allocate, prepare, describe the result
 * columns, bind the parameters) and executes it. After Open, Next fetches one row at a time into
 * fields_, read through Field or FieldByName, until the cursor ends. The descriptors in Buffer own
 * the memory the client reads and writes.
 */
#include "platform/database/Query.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <strings.h>

#include "platform/database/Connection.h"
#include "platform/database/DatabaseError.h"
#include "platform/database/FirebirdClient.h"
#include "platform/database/Transaction.h"

namespace harlune::database {
namespace {

// SQL_DIALECT_V6 is dialect 3, the dialect Connection::Create gives new databases.
constexpr unsigned short kDialect = SQL_DIALECT_V6;
// dsql_fetch returns 100 when the cursor has no more rows.
constexpr ISC_STATUS kEndOfCursor = 100;

bool SameName(std::string_view a, std::string_view b) {
  // The comparison ignores case; checking equal length first lets strncasecmp work on views that
  // are not null-terminated.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// An XSQLDA with room for a given number of columns, and one data area per column.
class Descriptor {
 public:
  explicit Descriptor(short count) { Resize(count); }

  void Resize(short count) {
    // At least one slot, so the descriptor and sqlvar[0] exist even when there are no columns.
    const short room = count > 0 ? count : 1;
    memory_ = std::make_unique<unsigned char[]>(XSQLDA_LENGTH(room));
    Get()->version = SQLDA_VERSION1;
    Get()->sqln = room;
    Get()->sqld = 0;
    // Earlier data areas are released here, so Attach must run again for every column after a
    // Resize.
    data_.assign(static_cast<std::size_t>(room), {});
    indicators_.assign(static_cast<std::size_t>(room), 0);
  }

  XSQLDA* Get() { return reinterpret_cast<XSQLDA*>(memory_.get()); }
  XSQLVAR& Var(std::size_t index) { return Get()->sqlvar[index]; }
  short Count() { return Get()->sqld; }

  // Gives the column a data area of the given size and its indicator.
  char* Attach(std::size_t index, std::size_t size) {
    // A zero size still gets one byte, so sqldata is never null; the pointer stays valid until
    // this column is attached again or the descriptor is resized.
    data_[index].assign(size > 0 ? size : 1, '\0');
    Var(index).sqldata = data_[index].data();
    Var(index).sqlind = &indicators_[index];
    return data_[index].data();
  }

 private:
  std::unique_ptr<unsigned char[]> memory_;
  std::vector<std::vector<char>> data_;
  std::vector<short> indicators_;
};

template <typename T>
T ReadAs(const char* data) {
  T value;
  // Copied rather than cast, since column data need not be aligned for T.
  std::memcpy(&value, data, sizeof value);
  return value;
}

template <typename T>
void WriteAs(char* data, T value) {
  std::memcpy(data, &value, sizeof value);
}

Value ScaledInteger(std::int64_t value, short scale) {
  if (scale == 0) {
    return Value::Integer(value);
  }
  // A negative scale marks a fixed-point number: 12345 with scale -2 becomes 123.45, returned as a
  // double.
  return Value(Value::Storage(static_cast<double>(value) * std::pow(10.0, scale)));
}

std::string ColumnName(const XSQLVAR& var) {
  return std::string(var.aliasname, static_cast<std::size_t>(var.aliasname_length));
}

Value ReadColumn(const XSQLVAR& var) {
  // The low bit of sqltype marks a nullable column, and only then is the indicator read; a
  // negative indicator means null.
  if ((var.sqltype & 1) != 0 && *var.sqlind < 0) {
    return Value::Null();
  }
  const char* data = var.sqldata;
  switch (var.sqltype & ~1) {
    case SQL_TEXT:
      // Fixed-width text is read at its full declared length, including any padding.
      return Value::Text(std::string(data, static_cast<std::size_t>(var.sqllen)));
    case SQL_VARYING: {
      // Varying text starts with a 2-byte length, followed by the characters.
      const auto length = ReadAs<unsigned short>(data);
      return Value::Text(std::string(data + 2, length));
    }
    case SQL_SHORT:
      return ScaledInteger(ReadAs<ISC_SHORT>(data), var.sqlscale);
    case SQL_LONG:
      return ScaledInteger(ReadAs<ISC_LONG>(data), var.sqlscale);
    case SQL_INT64:
      return ScaledInteger(ReadAs<ISC_INT64>(data), var.sqlscale);
    case SQL_FLOAT:
      return Value(Value::Storage(static_cast<double>(ReadAs<float>(data))));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return Value(Value::Storage(ReadAs<double>(data)));
    case SQL_TIMESTAMP:
      return Value::DateTime(FromIscTimestamp(ReadAs<ISC_TIMESTAMP>(data)));
    case SQL_TYPE_DATE: {
      // A date on its own reads as that day at midnight.
      ISC_TIMESTAMP timestamp{ReadAs<ISC_DATE>(data), 0};
      return Value::DateTime(FromIscTimestamp(timestamp));
    }
    case SQL_TYPE_TIME: {
      // 15018 maps to day 0, so only the fraction remains: 12:00 is 432000000 ticks and reads as
      // 0.5.
      ISC_TIMESTAMP timestamp{15018, ReadAs<ISC_TIME>(data)};  // the time of day on the zero date
      return Value::DateTime(FromIscTimestamp(timestamp));
    }
    case SQL_BOOLEAN:
      return Value(Value::Storage(ReadAs<FB_BOOLEAN>(data) != 0));
    default:
      throw DatabaseError("The column " + ColumnName(var) + " has a type that cannot be read here");
  }
}

std::size_t DataSize(const XSQLVAR& var) {
  const auto length = static_cast<std::size_t>(var.sqllen);
  // Two extra bytes hold the length in front of varying text.
  return (var.sqltype & ~1) == SQL_VARYING ? length + 2 : length;
}

}  // namespace

struct Query::Buffer {
  // Both start with one slot; Prepare and BindParameters resize them to fit the statement.
  Descriptor input{1};
  Descriptor output{1};
  bool returnsRows = false;
};

Query::Query(Transaction& transaction) : transaction_(transaction) {}

Query::~Query() { FreeStatement(); }

void Query::SetSQL(std::string_view sql) {
  FreeStatement();
  // Earlier values are discarded. Every distinct parameter name, compared without regard to case,
  // starts as null, so a name used twice takes one value.
  sql_ = RewriteNamedParameters(sql);
  params_.clear();
  for (const std::string& name : sql_.parameterNames) {
    bool known = false;
    for (const auto& entry : params_) {
      known = known || SameName(entry.first, name);
    }
    if (!known) {
      params_.emplace_back(name, Value::Null());
    }
  }
  fields_.clear();
}

void Query::SetParam(std::string_view name, Value value) {
  for (auto& entry : params_) {
    if (SameName(entry.first, name)) {
      entry.second = std::move(value);
      return;
    }
  }
  // Only names that appear in the SQL can be set, and a value stays until the next SetSQL.
  throw DatabaseError("Parameter \"" + std::string(name) + "\" not found");
}

void Query::ExecSQL() {
  Execute();
  if (buffer_->returnsRows) {
    Close();
  }
}

void Query::Open() {
  Execute();
  if (!buffer_->returnsRows) {
    throw DatabaseError("The statement returns no rows");
  }
  // The statement stays prepared, and Next reads from it.
  cursorOpen_ = true;
}

bool Query::Next() {
  if (!cursorOpen_) {
    return false;
  }
  Status status{};
  const ISC_STATUS result =
      FirebirdClient::Api().dsql_fetch(status, &statement_, SQLDA_VERSION1, buffer_->output.Get());
  // At the end the cursor is closed and the row cleared, so Field raises afterwards.
  if (result == kEndOfCursor) {
    Close();
    fields_.clear();
    return false;
  }
  CheckStatus(status);
  ReadRow();
  return true;
}

void Query::Close() noexcept {
  if (!cursorOpen_) {
    return;
  }
  cursorOpen_ = false;
  // Nothing is sent once the connection is closed; DSQL_close ends the cursor but keeps the
  // statement for FreeStatement to drop.
  if (statement_ != 0 && transaction_.GetConnection().IsOpen()) {
    Status status{};
    FirebirdClient::Api().dsql_free_statement(status, &statement_, DSQL_close);
  }
}

std::string Query::FieldName(std::size_t index) const {
  // Names come from the described output columns, so they are available after Open, before the
  // first Next.
  if (!buffer_ || index >= static_cast<std::size_t>(buffer_->output.Count())) {
    throw DatabaseError("Field index " + std::to_string(index) + " out of range");
  }
  return ColumnName(buffer_->output.Var(index));
}

const Value& Query::Field(std::size_t index) const {
  // Holds only while a row is read: before the first Next and after the last, fields_ is empty.
  if (index >= fields_.size()) {
    throw DatabaseError("Field index " + std::to_string(index) + " out of range");
  }
  return fields_[index];
}

const Value& Query::FieldByName(std::string_view name) const {
  // Returns the first column whose alias matches, ignoring case.
  for (std::size_t i = 0; buffer_ && i < fields_.size(); ++i) {
    if (SameName(ColumnName(buffer_->output.Var(i)), name)) {
      return fields_[i];
    }
  }
  throw DatabaseError("Field \"" + std::string(name) + "\" not found");
}

void Query::Prepare() {
  FreeStatement();
  // dsql_prepare takes the length as unsigned short, so text above 65535 bytes is refused.
  if (sql_.text.size() > std::numeric_limits<unsigned short>::max()) {
    throw DatabaseError("The statement is too long");
  }
  const FirebirdApi& api = FirebirdClient::Api();
  isc_tr_handle* transaction = transaction_.Handle();
  isc_db_handle* database = transaction_.GetConnection().Handle();
  buffer_ = std::make_unique<Buffer>();
  Status status{};
  api.dsql_allocate_statement(status, database, &statement_);
  CheckStatus(status);
  // Preparing into the one-slot output descriptor also fills sqld with the real column count.
  api.dsql_prepare(status, transaction, &statement_, static_cast<unsigned short>(sql_.text.size()),
                   sql_.text.c_str(), kDialect, buffer_->output.Get());
  CheckStatus(status);
  Descriptor& output = buffer_->output;
  // When there are more columns than slots, for example 3 columns against 1 slot, the descriptor
  // grows to 3 and describe fills all three.
  if (output.Count() > output.Get()->sqln) {
    output.Resize(output.Count());
    api.dsql_describe(status, &statement_, SQLDA_VERSION1, output.Get());
    CheckStatus(status);
  }
  // A statement with no result columns, such as a plain UPDATE, returns no rows.
  buffer_->returnsRows = output.Count() > 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(output.Count()); ++i) {
    output.Attach(i, DataSize(output.Var(i)));
  }
  BindParameters();
}

void Query::BindParameters() {
  const std::size_t markers = sql_.parameterNames.size();
  if (markers == 0) {
    return;
  }
  Descriptor& input = buffer_->input;
  // Sized to the markers before describe_bind fills in the type the engine expects for each.
  input.Resize(static_cast<short>(markers));
  Status status{};
  FirebirdClient::Api().dsql_describe_bind(status, &statement_, SQLDA_VERSION1, input.Get());
  CheckStatus(status);
  // The count the engine gives must equal the number of names found in the text, because markers
  // are matched to names by position.
  if (static_cast<std::size_t>(input.Count()) != markers) {
    throw DatabaseError("The statement's parameters do not match its text");
  }
  for (std::size_t i = 0; i < markers; ++i) {
    const Value* value = nullptr;
    // SetSQL put every name in the text into params_, so a value is always found here.
    for (const auto& entry : params_) {
      if (SameName(entry.first, sql_.parameterNames[i])) {
        value = &entry.second;
      }
    }
    XSQLVAR& var = input.Var(i);
    const Value::Storage& raw = value->Raw();
    if (const auto* integer = std::get_if<std::int64_t>(&raw)) {
      // The described type is replaced by the value's own type and the engine converts it; the
      // nullable bit is set so that the indicator is read.
      var.sqltype = SQL_INT64 | 1;
      var.sqlscale = 0;
      var.sqllen = sizeof(ISC_INT64);
      WriteAs(input.Attach(i, sizeof(ISC_INT64)), static_cast<ISC_INT64>(*integer));
    } else if (const auto* number = std::get_if<double>(&raw)) {
      var.sqltype = SQL_DOUBLE | 1;
      var.sqlscale = 0;
      var.sqllen = sizeof(double);
      WriteAs(input.Attach(i, sizeof(double)), *number);
    } else if (const auto* text = std::get_if<std::string>(&raw)) {
      if (text->size() > static_cast<std::size_t>(std::numeric_limits<short>::max())) {
        throw DatabaseError("The value of parameter \"" + sql_.parameterNames[i] + "\" is too long");
      }
      var.sqltype = SQL_TEXT | 1;
      var.sqlsubtype = 0;
      var.sqlscale = 0;
      // Sent as fixed text of exactly its own length, up to 32767 bytes; longer text was refused
      // above.
      var.sqllen = static_cast<short>(text->size());
      std::memcpy(input.Attach(i, text->size()), text->data(), text->size());
    } else if (const auto* dateTime = std::get_if<DateTimeValue>(&raw)) {
      var.sqltype = SQL_TIMESTAMP | 1;
      var.sqlscale = 0;
      var.sqllen = sizeof(ISC_TIMESTAMP);
      WriteAs(input.Attach(i, sizeof(ISC_TIMESTAMP)), ToIscTimestamp(dateTime->days));
    } else if (const auto* flag = std::get_if<bool>(&raw)) {
      var.sqltype = SQL_BOOLEAN | 1;
      var.sqlscale = 0;
      var.sqllen = sizeof(FB_BOOLEAN);
      WriteAs(input.Attach(i, sizeof(FB_BOOLEAN)), static_cast<FB_BOOLEAN>(*flag ? 1 : 0));
    } else {  // NULL: the type the database described, flagged null
      // A null keeps the type the engine described and gets a data area of that size; only the
      // indicator, -1, carries the null.
      var.sqltype = static_cast<short>(var.sqltype | 1);
      input.Attach(i, DataSize(var));
      *var.sqlind = -1;
      continue;
    }
    *var.sqlind = 0;
  }
}

void Query::Execute() {
  // Every execution prepares the statement again, dropping the previous one.
  Prepare();
  Status status{};
  // No input descriptor is passed for a statement without markers.
  XSQLDA* input = sql_.parameterNames.empty() ? nullptr : buffer_->input.Get();
  FirebirdClient::Api().dsql_execute(status, transaction_.Handle(), &statement_, SQLDA_VERSION1, input);
  CheckStatus(status);
}

void Query::ReadRow() {
  Descriptor& output = buffer_->output;
  // Each row replaces the previous one.
  fields_.clear();
  fields_.reserve(static_cast<std::size_t>(output.Count()));
  for (std::size_t i = 0; i < static_cast<std::size_t>(output.Count()); ++i) {
    fields_.push_back(ReadColumn(output.Var(i)));
  }
}

void Query::FreeStatement() noexcept {
  cursorOpen_ = false;
  if (statement_ != 0) {
    // The handle is dropped only while the connection is open; either way statement_ goes back to
    // 0, so the next Prepare allocates a new one.
    if (transaction_.GetConnection().IsOpen()) {
      Status status{};
      FirebirdClient::Api().dsql_free_statement(status, &statement_, DSQL_drop);
    }
    statement_ = 0;
  }
}

}  // namespace harlune::database
