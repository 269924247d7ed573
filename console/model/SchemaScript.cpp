#include "console/model/SchemaScript.h"

#include <cctype>

#include "console/model/AsciiCase.h"
#include "platform/database/Query.h"
#include "platform/database/ScriptRunner.h"
#include "platform/database/Transaction.h"

namespace harlune::model {
namespace {

// The statement without its trailing ";", which a single prepared statement may not carry.
std::string WithoutTerminator(const std::string& text) {
  std::string result = text;
  while (!result.empty() && (result.back() == ';' || std::isspace(static_cast<unsigned char>(result.back())))) {
    result.pop_back();
  }
  return result;
}

bool CatalogueHas(database::Transaction& transaction, const char* sql,
                  const std::vector<std::pair<const char*, std::string>>& params) {
  database::Query query(transaction);
  query.SetSQL(sql);
  for (const auto& [name, value] : params) {
    query.SetText(name, value);
  }
  query.Open();
  const bool found = query.Next() && query.Field(0).AsInteger() > 0;
  query.Close();
  transaction.Commit();
  return found;
}

void RunStatement(database::Transaction& transaction, const TSchemaStatement& statement) {
  switch (statement.Kind) {
    case TSchemaStatement::TKind::Statement: {
      database::Query query(transaction);
      query.SetSQL(WithoutTerminator(statement.Text));
      for (const auto& [name, value] : statement.Params) {
        query.SetParam(name, value);
      }
      query.ExecSQL();
      break;
    }
    case TSchemaStatement::TKind::Trigger: {
      database::ScriptRunner runner(transaction);
      runner.SetTerminator("^");
      runner.ClearScript();
      runner.AddScript(statement.Text);
      runner.Execute();
      break;
    }
    case TSchemaStatement::TKind::GeneratorIfMissing:
      if (GeneratorExists(transaction, statement.Text)) {
        return;
      }
      RunStatement(transaction, {TSchemaStatement::TKind::Statement, "CREATE GENERATOR " + statement.Text, {}});
      return;
  }
  transaction.Commit();
}

}  // namespace

void RunSchemaScript(database::Transaction& transaction, const TSchemaScript& script) {
  for (const TSchemaStatement& statement : script) {
    RunStatement(transaction, statement);
  }
}

bool GeneratorExists(database::Transaction& transaction, const std::string& generator) {
  return CatalogueHas(transaction, "SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = :Name",
                      {{"Name", UpperAsciiLetters(generator)}});
}

bool ColumnExists(database::Transaction& transaction, const std::string& table, const std::string& column) {
  return CatalogueHas(transaction,
                      "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :TableName AND "
                      "RDB$FIELD_NAME = :ColumnName",
                      {{"TableName", UpperAsciiLetters(table)}, {"ColumnName", UpperAsciiLetters(column)}});
}

}  // namespace harlune::model
