/*
 * Looks up a text column's byte width in the schema tables and checks texts against it.
 * ColumnWidth matches table and column names with the letters a to z folded to upper case and
 * reads the width from the column's type text. It raises a logic error when no such text column is
 * found. CheckFitsColumn compares a text's byte size with that width.
 */
#include "console/model/ColumnLimit.h"

#include <charconv>
#include <stdexcept>
#include <string>

#include "console/model/AsciiCase.h"
#include "console/model/DatabaseSchema.h"

namespace harlune::model {

namespace {

// The n of "VARCHAR(n)" or "CHAR(n)"; 0 for any other type.
std::size_t TextTypeWidth(std::string_view type) {
  // Type prefixes are compared exactly as written, so a lower-case 'varchar(' gives 0. The number
  // must be followed directly by ')': 'VARCHAR(250)' gives 250, while 'VARCHAR(250' gives 0.
  for (std::string_view start : {std::string_view("VARCHAR("), std::string_view("CHAR(")}) {
    if (type.substr(0, start.size()) != start) continue;
    std::size_t width = 0;
    const char* first = type.data() + start.size();
    const auto [end, error] = std::from_chars(first, type.data() + type.size(), width);
    if (error == std::errc() && end != type.data() + type.size() && *end == ')') return width;
  }
  return 0;
}

// Identifiers are unquoted in the schema, so the database matches them without regard to case.
bool SameIdentifier(std::string_view a, std::string_view b) { return UpperAsciiLetters(a) == UpperAsciiLetters(b); }

}  // namespace

std::size_t ColumnWidth(std::string_view table, std::string_view column) {
  for (const TTableDef& def : SchemaTables()) {
    if (!SameIdentifier(def.Name, table)) continue;
    for (const TColumnDef& col : def.Columns) {
      if (!SameIdentifier(col.Name, column)) continue;
      if (const std::size_t width = TextTypeWidth(col.Type)) return width;
      // The first column of a matching name decides for its table: a column that holds no text
      // ends the search of that table, and the loop goes on to any later table of the same name
      // before raising.
      break;
    }
  }
  throw std::logic_error("The schema has no text column " + std::string(table) + "." + std::string(column));
}

void CheckFitsColumn(std::string_view what, std::string_view text, std::size_t width) {
  // The size counted is in bytes, so in UTF-8 a letter such as 'é' counts as two.
  if (text.size() <= width) return;
  throw std::runtime_error(std::string(what) + " \"" + std::string(text) + "\" has " + std::to_string(text.size()) +
                           " characters; the database holds at most " + std::to_string(width) + " for it");
}

}  // namespace harlune::model
