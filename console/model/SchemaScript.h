#pragma once
// Schema statements as data, and the runner that applies them one by one, committing after each.

#include <string>
#include <utility>
#include <vector>

#include "platform/database/Value.h"

namespace harlune::database {
class Transaction;
}

namespace harlune::model {

struct TSchemaStatement {
  enum class TKind {
    Statement,           // one statement with named parameters
    Trigger,             // run through the script runner with the terminator "^"
    GeneratorIfMissing,  // Text is the generator's name; created only when the database lacks it
  };
  TKind Kind = TKind::Statement;
  std::string Text;
  std::vector<std::pair<std::string, database::Value>> Params;
};

using TSchemaScript = std::vector<TSchemaStatement>;

// Runs each statement in order on the transaction and commits it; stops with the database's error
// at the first that fails (the ones before it stay committed).
void RunSchemaScript(database::Transaction& transaction, const TSchemaScript& script);

// True when the database holds the generator, the table, or the table's column.
bool GeneratorExists(database::Transaction& transaction, const std::string& generator);
bool ColumnExists(database::Transaction& transaction, const std::string& table, const std::string& column);

}  // namespace harlune::model
