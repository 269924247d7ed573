/*
 * Applies schema scripts through one transaction. Needed checks each statement against the RDB$
 * catalogue tables, through SchemaObjectExists, CatalogueQuery and CatalogueHas. RunStatement then
 * runs it as a prepared statement with named parameters or as a "^"-delimited script.
 * RunSchemaScript commits after every statement; RunSchemaScriptAsOne commits only at the end.
 */
#include "console/model/SchemaScript.h"

#include <cctype>
#include <string_view>

#include "console/model/AsciiCase.h"
#include "platform/database/Query.h"
#include "platform/database/ScriptRunner.h"
#include "platform/database/Transaction.h"

namespace harlune::model {
namespace {

// The statement without its trailing ";", which a single prepared statement may not carry.
std::string WithoutTerminator(const std::string& text) {
  // Strips every trailing ';' and whitespace character, so "ALTER TABLE T ALTER C DROP DEFAULT; "
  // becomes "ALTER TABLE T ALTER C DROP DEFAULT".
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
    // Unquoted identifiers are kept upper case in the catalogue, so "HLJobs" is looked up as
    // "HLJOBS".
    query.SetText(name, UpperAsciiLetters(value));
  }
  query.Open();
  // A query that returns no row counts as absent, as does a count of 0.
  const bool found = query.Next() && query.Field(0).AsInteger() > 0;
  query.Close();
  return found;
}

// The count of catalogue rows for an object of the kind; nullptr for None.
const char* CatalogueQuery(TSchemaObject::TKind kind) {
  using TKind = TSchemaObject::TKind;
  switch (kind) {
    case TKind::None:
      return nullptr;
    case TKind::Column:
      return "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :TableName AND RDB$FIELD_NAME = :Name";
    case TKind::NullableColumn:
      // RDB$NULL_FLAG is NULL or 0 for a nullable column and 1 for a NOT NULL one, hence COALESCE
      // here and the test for 1 below.
      return "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :TableName AND RDB$FIELD_NAME = :Name "
             "AND COALESCE(RDB$NULL_FLAG, 0) = 0";
    case TKind::NotNullColumn:
      return "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :TableName AND RDB$FIELD_NAME = :Name "
             "AND RDB$NULL_FLAG = 1";
    case TKind::ColumnDefault:
      return "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :TableName AND RDB$FIELD_NAME = :Name "
             "AND RDB$DEFAULT_SOURCE IS NOT NULL";
    case TKind::Generator:
      return "SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = :Name";
    case TKind::Table:
      return "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :TableName";
    case TKind::PrimaryKey:
      return "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = :TableName AND "
             "RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'";
    case TKind::Index:
      return "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = :Name";
    case TKind::Trigger:
      return "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = :Name";
  }
  return nullptr;
}

// True when the statement has work to do on the database as the transaction sees it.
bool Needed(database::Transaction& transaction, const TSchemaStatement& statement) {
  // A Makes of None never exists, since SchemaObjectExists gives false for it, so such a statement
  // is never skipped on that account.
  if (SchemaObjectExists(transaction, statement.Makes)) return false;
  return statement.Needs.Kind == TSchemaObject::TKind::None || SchemaObjectExists(transaction, statement.Needs);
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
      // Statements in the trigger text are split at "^", not at ';'.
      runner.SetTerminator("^");
      runner.ClearScript();
      runner.AddScript(statement.Text);
      runner.Execute();
      break;
    }
  }
}

}  // namespace

void RunSchemaScript(database::Transaction& transaction, const TSchemaScript& script) {
  for (const TSchemaStatement& statement : script) {
    if (Needed(transaction, statement)) RunStatement(transaction, statement);
    // Commits even when the statement was skipped, so every statement that ran stays in the
    // database when a later one fails.
    transaction.Commit();
  }
}

void RunSchemaScriptAsOne(database::Transaction& transaction, const TSchemaScript& script) {
  for (const TSchemaStatement& statement : script) {
    if (Needed(transaction, statement)) RunStatement(transaction, statement);
  }
  // The catalogue checks see this transaction's earlier uncommitted work, so a statement that
  // needs an object made earlier in the same script still runs.
  transaction.Commit();
}

bool SchemaObjectExists(database::Transaction& transaction, const TSchemaObject& object) {
  const char* sql = CatalogueQuery(object.Kind);
  // A None object has no catalogue query and is reported absent.
  if (sql == nullptr) return false;
  std::vector<std::pair<const char*, std::string>> params;
  const std::string_view text(sql);
  // Only the parameters the query names are bound: ":TableName" does not contain ":Name", so the
  // Table and PrimaryKey queries get TableName alone and the Generator, Index and Trigger queries
  // get Name alone.
  if (text.find(":TableName") != std::string_view::npos) params.emplace_back("TableName", object.Table);
  if (text.find(":Name") != std::string_view::npos) params.emplace_back("Name", object.Name);
  return CatalogueHas(transaction, sql, params);
}

}  // namespace harlune::model
