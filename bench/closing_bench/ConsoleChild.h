#pragma once
// The console side of the close-time benchmark: the real main window over a prepared folder, in a
// process of its own.

#include <string>

namespace harlune::bench {

// Runs the console's main window with a scripted login over the database and settings that the
// data folder in the environment points at; plainPort is the mail server port that means plain
// SMTP. Prints "READY" once logged in; a line on standard input is the close request. Before the
// program ends it prints "STALL <ms>", the longest time the main thread did not turn round after
// the close request. Returns the exit code.
int RunConsoleChild(int argc, char** argv, const std::string& plainPort);

}  // namespace harlune::bench
