#pragma once
// A database file that another program has open: how the console tells it and what it says.

#include <exception>
#include <string>
#include <string_view>

namespace harlune::model {

inline constexpr std::string_view kOneProgramAdvice =
    "The embedded engine lets one program open a database file at a time; for several consoles use a Firebird "
    "server.";

// "The database file "<file>" is open in another program (another Harlune Admin, or one still
// closing), so it was left as it is." followed by the advice above.
std::string DatabaseInUseMessage(const std::string& file);

// True for the engine's refusal of a file that another program has open.
bool IsDatabaseInUse(const std::exception& error);

}  // namespace harlune::model
