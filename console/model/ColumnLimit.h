#pragma once
// Texts that go into a column of limited width are checked before they are stored: a text that
// does not fit raises an error naming the limit, and nothing is ever cut to fit.
//
// The schema gives its text columns no character set, so the engine stores the bytes it is sent
// (UTF-8 here) and a VARCHAR(n) holds n bytes: a letter beyond plain ASCII takes 2 to 4 of them.

#include <cstddef>
#include <string_view>

namespace harlune::model {

// The width in bytes of a VARCHAR or CHAR column of the schema, e.g. 250 for HLJobs.Name. Raises
// for a column the schema does not have or one that holds no text.
std::size_t ColumnWidth(std::string_view table, std::string_view column);

// Raises "<what> "<text>" has N characters; the database holds at most <width> for it" when the
// text is longer than width bytes.
void CheckFitsColumn(std::string_view what, std::string_view text, std::size_t width);

}  // namespace harlune::model
