#pragma once
// Schema statements as data, and the runner that applies them one by one, committing after each.
//
// A statement may name the schema object it makes (a column, generator, table, primary key,
// index or trigger), and the one it needs (a column in a given state). The runner skips it when
// the database already holds what it makes, or lacks what it needs, so a script that stopped
// half-way (a failure, a killed program) can simply run again.

#include <string>
#include <utility>
#include <vector>

#include "platform/database/Value.h"

namespace harlune::database {
class Transaction;
}

namespace harlune::model {

struct TSchemaObject {
  enum class TKind {
    None,
    Column,
    NullableColumn,  // a column that may hold NULL
    NotNullColumn,   // a column declared NOT NULL
    ColumnDefault,   // a column that has a default value
    Generator,
    Table,
    PrimaryKey,
    Index,
    Trigger,
  };
  TKind Kind = TKind::None;
  std::string Table;  // the column kinds, Table, PrimaryKey
  std::string Name;   // the column kinds, Generator, Index, Trigger
};

struct TSchemaStatement {
  enum class TKind {
    Statement,  // one statement with named parameters
    Trigger,    // run through the script runner with the terminator "^"
  };
  TKind Kind = TKind::Statement;
  std::string Text;
  std::vector<std::pair<std::string, database::Value>> Params;
  TSchemaObject Makes;  // skipped when the database already holds it; None: always run
  TSchemaObject Needs;  // skipped when the database does not hold it; None: always run
};

using TSchemaScript = std::vector<TSchemaStatement>;

// Runs each statement in order on the transaction and commits it; stops with the database's error
// at the first that fails (the ones before it stay committed).
void RunSchemaScript(database::Transaction& transaction, const TSchemaScript& script);

// Runs the statements in order in one transaction and commits once at the end, so either all of
// them take effect or none; on an error nothing is committed (the caller rolls back).
void RunSchemaScriptAsOne(database::Transaction& transaction, const TSchemaScript& script);

// True when the database holds the object (names matched as unquoted identifiers, in upper case),
// as the transaction sees it: its own uncommitted changes included.
bool SchemaObjectExists(database::Transaction& transaction, const TSchemaObject& object);

}  // namespace harlune::model
