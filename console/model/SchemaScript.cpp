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
    query.SetText(name, UpperAsciiLetters(value));
  }
  query.Open();
  const bool found = query.Next() && query.Field(0).AsInteger() > 0;
  query.Close();
  transaction.Commit();
  return found;
}

void RunStatement(database::Transaction& transaction, const TSchemaStatement& statement) {
  if (SchemaObjectExists(transaction, statement.Makes)) return;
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
  }
  transaction.Commit();
}

}  // namespace

void RunSchemaScript(database::Transaction& transaction, const TSchemaScript& script) {
  for (const TSchemaStatement& statement : script) {
    RunStatement(transaction, statement);
  }
}

bool SchemaObjectExists(database::Transaction& transaction, const TSchemaObject& object) {
  using TKind = TSchemaObject::TKind;
  switch (object.Kind) {
    case TKind::None:
      return false;
    case TKind::Column:
      return CatalogueHas(transaction,
                          "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :TableName AND "
                          "RDB$FIELD_NAME = :Name",
                          {{"TableName", object.Table}, {"Name", object.Name}});
    case TKind::Generator:
      return CatalogueHas(transaction, "SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = :Name",
                          {{"Name", object.Name}});
    case TKind::Table:
      return CatalogueHas(transaction, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :TableName",
                          {{"TableName", object.Table}});
    case TKind::PrimaryKey:
      return CatalogueHas(transaction,
                          "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = :TableName AND "
                          "RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'",
                          {{"TableName", object.Table}});
    case TKind::Index:
      return CatalogueHas(transaction, "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = :Name",
                          {{"Name", object.Name}});
    case TKind::Trigger:
      return CatalogueHas(transaction, "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = :Name",
                          {{"Name", object.Name}});
  }
  return false;
}

}  // namespace harlune::model
