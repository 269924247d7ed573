/*
 * Reads the user schema of a Firebird database from its system tables into a Catalogue of plain
 * strings, so that a test can compare it with ExpectedNewDatabase or ExpectedUpgradedDatabase by
 * equality. Read runs five catalogue queries through RawDatabase::Rows, whose fields arrive as
 * text, and formats every column, generator, primary key, index and trigger in the same shape as
 * the expected side. TypeText turns a field type code, length and null flag into a column's type
 * text. WithSortedColumns gives a copy whose columns are sorted for comparisons where position
 * order differs.
 */
#include "tests/schema/SchemaTestSupport.h"

#include <algorithm>

namespace harlune::testing {

namespace {

std::string TypeText(const std::string& fieldType, const std::string& length, const std::string& notNull) {
  std::string type;
  // The code arrives as text; std::stoi throws on text that is not a number.
  const int code = std::stoi(fieldType);
  switch (code) {
    case 8: type = "INTEGER"; break;
    case 14: type = "CHAR(" + length + ")"; break;
    case 37: type = "VARCHAR(" + length + ")"; break;
    case 35: type = "TIMESTAMP"; break;
    // Codes not in the switch come out as TYPE followed by the code, so an unexpected type shows
    // up as a difference in the comparison instead of being hidden.
    default: type = "TYPE" + fieldType; break;
  }
  // COALESCE in the query turns a missing null flag into "0", so only "1" adds NOT NULL.
  return notNull == "1" ? type + " NOT NULL" : type;
}

}  // namespace

Catalogue Catalogue::Read(RawDatabase& database) {
  Catalogue catalogue;
  for (const auto& row : database.Rows(
           "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, "
           "COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH), COALESCE(RF.RDB$NULL_FLAG, 0) "
           "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
           "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
           "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY RF.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION")) {
    // TRIM removes the padding stored in catalogue names. The ORDER BY fixes position order within
    // each table, and COALESCE prefers the character length so text columns show their declared
    // size.
    catalogue.tables[row[0]].push_back(row[1] + " " + TypeText(row[2], row[3], row[4]));
  }
  for (const auto& row : database.Rows(
           "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")) {
    catalogue.generators.insert(row[0]);
  }
  for (const auto& row : database.Rows(
           "SELECT TRIM(C.RDB$RELATION_NAME), TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS C "
           "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
           "WHERE C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'")) {
    catalogue.primaryKeys.insert(row[0] + "(" + row[1] + ")");
  }
  for (const auto& row : database.Rows(
           "SELECT TRIM(I.RDB$INDEX_NAME), TRIM(I.RDB$RELATION_NAME), TRIM(S.RDB$FIELD_NAME), "
           "COALESCE(I.RDB$UNIQUE_FLAG, 0), COALESCE(I.RDB$INDEX_TYPE, 0) FROM RDB$INDICES I "
           "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
           "WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 AND I.RDB$INDEX_NAME NOT STARTING WITH 'RDB$'")) {
    // Any unique or descending index gets a suffix so it never equals one of the plain expected
    // entries; names starting with RDB$ are left out because primary keys are read separately.
    const std::string kind = row[3] == "0" && row[4] == "0" ? "" : " (unique or descending)";
    catalogue.indexes.insert(row[0] + " ON " + row[1] + "(" + row[2] + ")" + kind);
  }
  for (const auto& row : database.Rows(
           "SELECT TRIM(RDB$TRIGGER_NAME), TRIM(RDB$RELATION_NAME), RDB$TRIGGER_TYPE, RDB$TRIGGER_SEQUENCE, "
           "COALESCE(RDB$TRIGGER_INACTIVE, 0), CAST(RDB$TRIGGER_SOURCE AS VARCHAR(2000)) FROM RDB$TRIGGERS "
           "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")) {
    const std::string& source = row[5];
    const std::size_t from = source.find("GEN_ID(");
    // Takes the text from "GEN_ID(" to the first following ')', e.g. "GEN_ID(GEN_HLJOBS_ID,1)"
    // from the trigger body, or "?" when the source has no such call.
    const std::string generator = from == std::string::npos ? "?" : source.substr(from, source.find(')', from) - from + 1);
    // Trigger type "1" is written as BEFORE INSERT and any other type as TYPE plus its value, so
    // an unexpected trigger still differs from the expected text.
    catalogue.triggers.insert(row[0] + " ON " + row[1] + (row[2] == "1" ? " BEFORE INSERT" : " TYPE" + row[2]) +
                              " POSITION " + row[3] + (row[4] == "0" ? " ACTIVE " : " INACTIVE ") + generator);
  }
  return catalogue;
}

Catalogue Catalogue::WithSortedColumns() const {
  // The copy is sorted, and the catalogue it came from keeps its position order.
  Catalogue sorted = *this;
  for (auto& [table, columns] : sorted.tables) {
    std::sort(columns.begin(), columns.end());
  }
  return sorted;
}

}  // namespace harlune::testing
