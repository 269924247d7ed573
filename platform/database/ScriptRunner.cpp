/*
 * Splits a script into statements and runs each one directly on the transaction. SplitStatements
 * walks the text once. It skips quotes and comments with SkipQuotedOrComment, cuts at the current
 * terminator and lets a SET TERM piece change that terminator for the rest of the walk. Execute
 * then runs the resulting pieces in order through the transaction's handle.
 */
#include "platform/database/ScriptRunner.h"

#include <cctype>
#include <limits>
#include <strings.h>

#include "platform/database/Connection.h"
#include "platform/database/DatabaseError.h"
#include "platform/database/FirebirdClient.h"
#include "platform/database/SqlText.h"
#include "platform/database/Transaction.h"

namespace harlune::database {
namespace {

// Trims only characters that isspace accepts, at both ends, so a text of blanks becomes empty.
std::string_view Trim(std::string_view text) {
  const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && isSpace(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && isSpace(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// True when the text holds something besides blanks and comments.
bool HasStatement(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (std::isspace(static_cast<unsigned char>(text[i])) != 0) {
      ++i;
      continue;
    }
    const std::size_t skipped = SkipQuotedOrComment(text, i);
    // A quoted text or name is a statement in itself, so only a skip that starts with neither
    // quote counts as a comment.
    const bool isComment = skipped != i && text[i] != '\'' && text[i] != '"';
    if (!isComment) {
      return true;
    }
    i = skipped;
  }
  return false;
}

// The new terminator when the statement is "SET TERM x", else empty.
std::string_view SetTermArgument(std::string_view statement) {
  constexpr std::string_view kSet = "SET";
  constexpr std::string_view kTerm = "TERM";
  // Requires more than the three letters and a blank right after them, so "SETTING" or a bare
  // "SET" is no match; "set term ^" gives "^".
  if (statement.size() <= kSet.size() || strncasecmp(statement.data(), kSet.data(), kSet.size()) != 0) {
    return {};
  }
  std::string_view rest = statement.substr(kSet.size());
  if (rest.empty() || std::isspace(static_cast<unsigned char>(rest.front())) == 0) {
    return {};
  }
  rest = Trim(rest);
  if (rest.size() <= kTerm.size() || strncasecmp(rest.data(), kTerm.data(), kTerm.size()) != 0 ||
      std::isspace(static_cast<unsigned char>(rest[kTerm.size()])) == 0) {
    return {};
  }
  return Trim(rest.substr(kTerm.size()));
}

}  // namespace

void ScriptRunner::SetTerminator(std::string terminator) {
  // An empty terminator would match at every position, and the split loop would never move past
  // it.
  if (Trim(terminator).empty()) {
    throw DatabaseError("The statement terminator must not be empty");
  }
  terminator_ = std::move(terminator);
}

void ScriptRunner::AddScript(std::string_view text) {
  // Ends the earlier text with a line break, so a closing "--" comment there cannot swallow the
  // first line of the added text.
  if (!script_.empty() && script_.back() != '\n') {
    script_ += '\n';
  }
  script_.append(text);
}

std::vector<std::string> ScriptRunner::SplitStatements(std::string_view script, std::string terminator) {
  std::vector<std::string> statements;
  std::size_t start = 0;
  std::size_t i = 0;
  const auto take = [&](std::size_t end) {
    const std::string_view statement = Trim(script.substr(start, end - start));
    const std::string_view newTerminator = SetTermArgument(statement);
    if (!newTerminator.empty()) {
      // The SET TERM piece itself ended with the old terminator; the new one applies from the next
      // character on.
      terminator = std::string(newTerminator);
    } else if (HasStatement(statement)) {
      statements.emplace_back(statement);
    }
  };
  while (i < script.size()) {
    const std::size_t skipped = SkipQuotedOrComment(script, i);
    if (skipped != i) {
      i = skipped;
    } else if (script.compare(i, terminator.size(), terminator) == 0) {
      // The length is taken before take, which may replace the terminator, so the characters
      // skipped are those of the terminator just matched.
      const std::size_t length = terminator.size();
      take(i);
      i += length;
      start = i;
    } else {
      ++i;
    }
  }
  // Text after the last terminator still counts as a statement when it holds more than blanks and
  // comments.
  take(script.size());
  return statements;
}

void ScriptRunner::Execute() {
  for (const std::string& statement : SplitStatements(script_, terminator_)) {
    // The client call takes the length as unsigned short, so a longer statement could not be
    // passed whole.
    if (statement.size() > std::numeric_limits<unsigned short>::max()) {
      throw DatabaseError("A statement of the script is too long");
    }
    // Handle starts the transaction when it is not active, so the first statement also begins it.
    isc_tr_handle* transaction = transaction_.Handle();
    Status status{};
    FirebirdClient::Api().dsql_execute_immediate(status, transaction_.GetConnection().Handle(), transaction,
                                                 static_cast<unsigned short>(statement.size()), statement.c_str(),
                                                 SQL_DIALECT_V6, nullptr);
    CheckStatus(status);
  }
}

}  // namespace harlune::database
