#pragma once
// The database schema at the current version: its tables with their columns in creation order,
// generators, indexes and Id triggers, and the statement texts that create each piece.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace harlune::model {

inline constexpr int32_t kCurrentDBaseVersion = 27;
inline constexpr const char* kDatabaseFileName = "HARLUNE.FDB";

struct TColumnDef {
  std::string Name;
  std::string Type;  // as written in the statement, e.g. "INTEGER NOT NULL", "VARCHAR(250)"
};

struct TTableDef {
  std::string Name;
  std::vector<TColumnDef> Columns;
};

struct TIndexDef {
  std::string Name;
  std::string Table;
  std::string Column;
};

// The fourteen tables in creation order (which is also the order of their primary keys).
const std::vector<TTableDef>& SchemaTables();
// The nine indexes in creation order.
const std::vector<TIndexDef>& SchemaIndexes();
// The tables in the order of their generators, and in the order of their triggers.
const std::vector<std::string>& GeneratorTableOrder();
const std::vector<std::string>& TriggerTableOrder();

// "GEN_" + the table name in upper case + "_ID".
std::string GeneratorName(std::string_view table);

// The Id trigger of a table: the table name + "_Id".
std::string IdTriggerName(std::string_view table);

// Statement texts, each with its trailing ";" (a trigger text ends in "^").
std::string CreateGeneratorSql(std::string_view generator);
std::string CreateTableSql(const TTableDef& table);
std::string AddPrimaryKeySql(std::string_view table);
std::string CreateIndexSql(const TIndexDef& index);
std::string CreateIdTriggerSql(std::string_view table);
std::string AddColumnSql(std::string_view table, std::string_view column, std::string_view type);

}  // namespace harlune::model
