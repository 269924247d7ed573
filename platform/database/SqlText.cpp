/*
 * Scans SQL text one character at a time and hands quoted texts, quoted names and comments over
 * whole to SkipQuotedOrComment, so markers and terminators inside them are never seen.
 * RewriteNamedParameters builds on that scan to turn named parameters into positional markers,
 * copying everything else as it stands.
 */
#include "platform/database/SqlText.h"

#include <cctype>

namespace harlune::database {
namespace {

std::size_t SkipQuoted(std::string_view sql, std::size_t pos, char quote) {
  // Starts after the opening quote; for 'it''s' the scan passes the doubled pair and ends just
  // past the last quote.
  std::size_t i = pos + 1;
  while (i < sql.size()) {
    if (sql[i] == quote) {
      if (i + 1 < sql.size() && sql[i + 1] == quote) {
        i += 2;  // a doubled quote stands for itself
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return sql.size();
}

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }

bool IsNamePart(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$';
}

}  // namespace

std::size_t SkipQuotedOrComment(std::string_view sql, std::size_t pos) {
  if (pos >= sql.size()) {
    return pos;
  }
  const char c = sql[pos];
  if (c == '\'' || c == '"') {
    return SkipQuoted(sql, pos, c);
  }
  if (c == '-' && pos + 1 < sql.size() && sql[pos + 1] == '-') {
    const std::size_t end = sql.find('\n', pos);
    return end == std::string_view::npos ? sql.size() : end + 1;
  }
  if (c == '/' && pos + 1 < sql.size() && sql[pos + 1] == '*') {
    const std::size_t end = sql.find("*/", pos + 2);
    return end == std::string_view::npos ? sql.size() : end + 2;
  }
  return pos;
}

PositionalSql RewriteNamedParameters(std::string_view sql) {
  PositionalSql result;
  result.text.reserve(sql.size());
  std::size_t i = 0;
  while (i < sql.size()) {
    const std::size_t skipped = SkipQuotedOrComment(sql, i);
    if (skipped != i) {
      result.text.append(sql.substr(i, skipped - i));
      i = skipped;
      continue;
    }
    // Each mention adds its own name, so a name used twice yields two markers: "id = :Id OR :Id IS
    // NULL" gives "id = ? OR ? IS NULL" with names Id, Id.
    if (sql[i] == ':' && i + 1 < sql.size() && IsNameStart(sql[i + 1])) {
      std::size_t end = i + 2;
      while (end < sql.size() && IsNamePart(sql[end])) {
        ++end;
      }
      result.parameterNames.emplace_back(sql.substr(i + 1, end - i - 1));
      result.text += '?';
      i = end;
      continue;
    }
    result.text += sql[i];
    ++i;
  }
  return result;
}

}  // namespace harlune::database
