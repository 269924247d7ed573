#pragma once
// Texts from outside (an agent's answer, a server's reply, a database message) made fit for one
// line of the log or a list cell. The text is read as UTF-8: a byte that is not part of a whole,
// valid UTF-8 character counts as one character of its own and is written as "\xNN", so nothing
// shows as a replacement mark. Control characters are written as escapes too: "\r", "\n", "\t",
// "\xNN" for the other C0 controls and DEL, "\uNNNN" for the C1 controls and for the characters
// that break a line or turn the direction of the text (line and paragraph separators, the bidi
// marks, embeddings, overrides and isolates). Every other character stays as it is.

#include <cstddef>
#include <string>
#include <string_view>

namespace harlune::core {

inline constexpr std::size_t kOneLineLimit = 500;  // characters kept of a text from outside

// The text as one escaped line; a text of more than maxChars characters is cut after that many
// whole characters and ends in "...".
std::string OneLine(std::string_view text, std::size_t maxChars = kOneLineLimit);

// The first count characters of the text as it stands (not escaped), never ending inside a
// character; an invalid byte counts as one character.
std::string FirstCharacters(std::string_view text, std::size_t count);

}  // namespace harlune::core
