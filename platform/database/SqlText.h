#pragma once
// Reading SQL text the way the database does: quoted texts ('...', with '' inside), quoted
// names ("...", with "" inside) and comments (-- to the line end, /* ... */) are skipped whole.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace harlune::database {

// When a quoted text, quoted name or comment starts at pos, the position just after it (the end
// of the text when it is not closed); otherwise pos itself.
std::size_t SkipQuotedOrComment(std::string_view sql, std::size_t pos);

// A statement with its ":Name" parameters replaced by positional "?" markers.
struct PositionalSql {
  std::string text;
  std::vector<std::string> parameterNames;  // one per marker, in order, as spelt in the text
};

// Rewrites every ":Name" outside quotes and comments (a name is a letter or "_" followed by
// letters, digits, "_" or "$"). A colon not followed by a name is kept as it is.
PositionalSql RewriteNamedParameters(std::string_view sql);

}  // namespace harlune::database
