#pragma once
// One record's columns in its table, written once: each column's name, the record's member that it
// is read into and written from (which also says how the value is held), and the statements that
// carry it. The record's SELECT, INSERT and UPDATE texts, the reading of a row into the record and
// the setting of a statement's parameters from the record are all made from this one list, in the
// console's conversions: flags "T"/"F" and true only for "T"; a yes/no answer written "T" for 0 and
// "F" otherwise and read back 0 for "T", 1 otherwise; NULL read as the empty text, 0, false or the
// zero date-time.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "console/model/DateTime.h"
#include "platform/database/Query.h"

namespace harlune::model {

// The statements that carry a column, as bits.
inline constexpr unsigned kRead = 1U << 0;  // the SELECT; a row is read in the order of the list
inline constexpr unsigned kInsert = 1U << 1;
inline constexpr unsigned kUpdate = 1U << 2;
inline constexpr unsigned kWrite = kInsert | kUpdate;
inline constexpr unsigned kEvery = kRead | kWrite;

// How a column's value is held: the record's member type, or for a yes/no answer (0 yes, 1 no,
// 2 missing) an integer member kept in a one-character column.
enum class TFieldKind { Integer, Text, Flag, YesNo, DateTime };

template <typename TRecord>
struct TYesNo {
  int32_t TRecord::*Member;
};
template <typename TRecord>
TYesNo<TRecord> YesNo(int32_t TRecord::*member) {
  return {member};
}

// A flag that every statement carrying the column writes, in place of a member: a new row's
// Deleted "F".
struct TFixedFlag {
  bool Value;
};

// The record's member behind a column, which names the column without spelling it again.
template <typename TRecord>
using TMemberOf = std::variant<std::monostate, int32_t TRecord::*, std::string TRecord::*, bool TRecord::*,
                               TDateTime TRecord::*>;

template <typename TRecord>
struct TField {
  using TWriter = std::function<void(database::Query&, const std::string& param, const TRecord&)>;
  using TReader = std::function<void(const database::Value&, TRecord&)>;

  TField(std::string column, int32_t TRecord::*member, unsigned uses)
      : TField(std::move(column), TFieldKind::Integer, uses, member,
               [member](database::Query& q, const std::string& p, const TRecord& r) { q.SetInteger(p, r.*member); },
               [member](const database::Value& v, TRecord& r) { r.*member = v.AsInt32(); }) {}
  TField(std::string column, std::string TRecord::*member, unsigned uses)
      : TField(std::move(column), TFieldKind::Text, uses, member,
               [member](database::Query& q, const std::string& p, const TRecord& r) { q.SetText(p, r.*member); },
               [member](const database::Value& v, TRecord& r) { r.*member = v.AsText(); }) {}
  TField(std::string column, bool TRecord::*member, unsigned uses)
      : TField(std::move(column), TFieldKind::Flag, uses, member,
               [member](database::Query& q, const std::string& p, const TRecord& r) { q.SetFlag(p, r.*member); },
               [member](const database::Value& v, TRecord& r) { r.*member = v.AsFlag(); }) {}
  TField(std::string column, TDateTime TRecord::*member, unsigned uses)
      : TField(std::move(column), TFieldKind::DateTime, uses, member,
               [member](database::Query& q, const std::string& p, const TRecord& r) { q.SetDateTime(p, r.*member); },
               [member](const database::Value& v, TRecord& r) { r.*member = v.AsDateTime(); }) {}
  TField(std::string column, TYesNo<TRecord> answer, unsigned uses)
      : TField(std::move(column), TFieldKind::YesNo, uses, answer.Member,
               [m = answer.Member](database::Query& q, const std::string& p, const TRecord& r) {
                 q.SetFlag(p, r.*m == 0);
               },
               [m = answer.Member](const database::Value& v, TRecord& r) { r.*m = v.AsFlag() ? 0 : 1; }) {}
  TField(std::string column, TFixedFlag flag, unsigned uses)
      : TField(std::move(column), TFieldKind::Flag, uses, {},
               [flag](database::Query& q, const std::string& p, const TRecord&) { q.SetFlag(p, flag.Value); }, {}) {}

  // The same column set through a parameter of another name.
  TField&& WithParam(std::string param) && {
    Param = std::move(param);
    return std::move(*this);
  }

  std::string Column;  // as the statements spell it
  std::string Param;   // the named parameter that carries its value
  TFieldKind Kind;
  unsigned Uses;
  TMemberOf<TRecord> Member;  // empty for a fixed flag
  TWriter Write;
  TReader Read;  // empty for a fixed flag, which is only written

 private:
  TField(std::string column, TFieldKind kind, unsigned uses, TMemberOf<TRecord> member, TWriter write, TReader read)
      : Column(std::move(column)), Param(Column), Kind(kind), Uses(uses), Member(member), Write(std::move(write)),
        Read(std::move(read)) {}
};

// An insert or update that orders a column otherwise than the list: the column comes right after
// the column After, or first when After is empty.
struct TColumnMove {
  std::string Column;
  std::string After;
};

// How a record's insert and update texts are spelt beyond their columns.
struct TStatementForm {
  std::vector<TColumnMove> InsertMoves;
  std::vector<TColumnMove> UpdateMoves;
  std::string ValuesWord = "values";

  TStatementForm& MoveInInsert(std::string column, std::string after) {
    InsertMoves.push_back({std::move(column), std::move(after)});
    return *this;
  }
  TStatementForm& MoveInUpdate(std::string column, std::string after) {
    UpdateMoves.push_back({std::move(column), std::move(after)});
    return *this;
  }
  TStatementForm& SpellValues(std::string word) {
    ValuesWord = std::move(word);
    return *this;
  }
};

// A SELECT of some of a record's read columns, and the reading of its rows: the other members keep
// what the record held.
template <typename TRecord>
class TFieldSelection {
 public:
  TFieldSelection(std::string selectSql, std::vector<const TField<TRecord>*> fields)
      : selectSql_(std::move(selectSql)), fields_(std::move(fields)) {}

  // "SELECT" and the chosen columns "FROM" the table; the caller adds its condition and order.
  const std::string& SelectSql() const { return selectSql_; }
  void Read(const database::Query& query, TRecord& record) const {
    for (std::size_t position = 0; position < fields_.size(); ++position) {
      fields_[position]->Read(query.Field(position), record);
    }
  }

 private:
  std::string selectSql_;
  std::vector<const TField<TRecord>*> fields_;
};

template <typename TRecord>
class TFieldMap {
 public:
  TFieldMap(std::string table, std::vector<TField<TRecord>> fields, const TStatementForm& form = {})
      : table_(std::move(table)),
        fields_(std::move(fields)),
        read_(Carrying(kRead, {})),
        insert_(Carrying(kInsert, form.InsertMoves)),
        update_(Carrying(kUpdate, form.UpdateMoves)) {
    for (const TField<TRecord>& field : fields_) {
      if (!field.Read && (field.Uses & kRead) != 0) {
        throw std::logic_error("The fixed flag " + field.Column + " of " + table_ + " cannot be read");
      }
    }
    const auto column = [](const TField<TRecord>& field) { return field.Column; };
    if (!read_.empty()) selectSql_ = "SELECT " + Joined(read_, column) + " FROM " + table_;
    if (!insert_.empty()) {
      insertSql_ = "insert into " + table_ + " (" + Joined(insert_, column) + ") " + form.ValuesWord + " (" +
                   Joined(insert_, [](const TField<TRecord>& field) { return ":" + field.Param; }) + ")";
    }
    if (!update_.empty()) {
      updateSql_ = "UPDATE " + table_ + " SET " +
                   Joined(update_, [](const TField<TRecord>& field) { return field.Column + "=:" + field.Param; }) +
                   " WHERE Id = ";
    }
  }

  const std::string& Table() const { return table_; }
  const std::vector<TField<TRecord>>& Fields() const { return fields_; }

  // "SELECT" and the read columns "FROM" the table; the caller adds its condition and order.
  const std::string& SelectSql() const { return Text(selectSql_, "read"); }
  // The insert of every column the insert carries, each from the parameter of its name.
  const std::string& InsertSql() const { return Text(insertSql_, "inserted"); }
  // The update of the row with that Id, setting every column the update carries.
  std::string UpdateSql(int32_t id) const { return Text(updateSql_, "updated") + std::to_string(id); }

  // Set the parameters of the insert or of the update from the record.
  void SetInsertParams(database::Query& query, const TRecord& record) const { SetParams(query, record, insert_); }
  void SetUpdateParams(database::Query& query, const TRecord& record) const { SetParams(query, record, update_); }

  // A row reader that appends one new record per row to the list.
  template <typename TList>
  auto AppendingTo(TList& list) const {
    return [this, &list](const database::Query& query) {
      auto record = std::make_unique<TRecord>();
      Read(query, *record);
      list.Add(std::move(record));
    };
  }
  // A row reader that fills the caller's record from each row, and only from a row read whole.
  auto Into(TRecord& record) const {
    return [this, &record](const database::Query& query) {
      TRecord read = record;
      Read(query, read);
      record = read;
    };
  }

  // The SELECT of the read columns of these members, in their order.
  TFieldSelection<TRecord> Selecting(const std::vector<TMemberOf<TRecord>>& members) const {
    std::vector<std::size_t> carried;
    std::vector<const TField<TRecord>*> chosen;
    for (const TMemberOf<TRecord>& member : members) {
      const auto found = std::find_if(read_.begin(), read_.end(), [&](std::size_t index) {
        return !std::holds_alternative<std::monostate>(member) && fields_[index].Member == member;
      });
      if (found == read_.end()) throw std::logic_error("A member asked for is no read column of " + table_);
      carried.push_back(*found);
      chosen.push_back(&fields_[*found]);
    }
    if (chosen.empty()) throw std::logic_error("No column of " + table_ + " is chosen");
    return {"SELECT " + Joined(carried, [](const TField<TRecord>& field) { return field.Column; }) + " FROM " + table_,
            std::move(chosen)};
  }

  // Reads the current row of the SELECT into the record.
  void Read(const database::Query& query, TRecord& record) const {
    for (std::size_t position = 0; position < read_.size(); ++position) {
      fields_[read_[position]].Read(query.Field(position), record);
    }
  }

 private:
  const std::string& Text(const std::string& sql, const char* done) const {
    if (sql.empty()) throw std::logic_error("No column of " + table_ + " is " + done);
    return sql;
  }

  // The fields that a statement carries, in the list's order and then moved as the form says.
  std::vector<std::size_t> Carrying(unsigned statement, const std::vector<TColumnMove>& moves) const {
    std::vector<std::size_t> carried;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if ((fields_[i].Uses & statement) != 0) carried.push_back(i);
    }
    for (const TColumnMove& move : moves) {
      const auto moving = PositionOf(carried, move.Column);
      const std::size_t index = carried[moving];
      carried.erase(carried.begin() + static_cast<std::ptrdiff_t>(moving));
      const std::size_t to = move.After.empty() ? 0 : PositionOf(carried, move.After) + 1;
      carried.insert(carried.begin() + static_cast<std::ptrdiff_t>(to), index);
    }
    return carried;
  }

  std::size_t PositionOf(const std::vector<std::size_t>& carried, std::string_view column) const {
    for (std::size_t position = 0; position < carried.size(); ++position) {
      if (fields_[carried[position]].Column == column) return position;
    }
    throw std::logic_error("The statement of " + table_ + " has no column " + std::string(column) + " to move");
  }

  // The text of each carried field, joined by commas.
  template <typename TText>
  std::string Joined(const std::vector<std::size_t>& carried, TText textOf) const {
    std::string text;
    for (const std::size_t index : carried) {
      if (!text.empty()) text += ',';
      text += textOf(fields_[index]);
    }
    return text;
  }

  void SetParams(database::Query& query, const TRecord& record, const std::vector<std::size_t>& carried) const {
    for (const std::size_t index : carried) {
      const TField<TRecord>& field = fields_[index];
      field.Write(query, field.Param, record);
    }
  }

  std::string table_;
  std::vector<TField<TRecord>> fields_;
  std::vector<std::size_t> read_;
  std::vector<std::size_t> insert_;
  std::vector<std::size_t> update_;
  std::string selectSql_;
  std::string insertSql_;
  std::string updateSql_;
};

}  // namespace harlune::model
