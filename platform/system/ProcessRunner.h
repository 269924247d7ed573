#pragma once
// Starts an outside tool without a shell and waits for it, with a time limit.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace harlune::platform {

struct ProcessResult {
  bool started = false;   // false when the program could not be found or executed
  bool timedOut = false;  // true when the time limit ran out and the tool was killed
  int exitCode = -1;      // the exit status; -1 when killed by a signal or not started
  std::string errorOutput;  // RunProcessKeepingErrors only: the end of what the tool wrote on standard error
};

// Runs argv[0] (looked up on PATH when it holds no '/', like execvp) with the arguments argv[1..],
// never through a shell. Standard input is /dev/null, standard output goes to stdoutFile
// (opened for writing and truncated; created with mode 0600 when missing), standard error to /dev/null.
// The tool runs in a process group of its own; when timeLimit runs out the whole group is killed
// with SIGKILL. Raises std::runtime_error when argv is empty or the output file cannot be opened.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::filesystem::path& stdoutFile,
                         std::chrono::milliseconds timeLimit);

// As RunProcess, but when stdinText is given the tool reads it on its standard input (through a
// pipe that is closed after the text; never on the command line). The text fits a pipe's buffer:
// at most kMaxStdinText bytes, else std::runtime_error.
inline constexpr std::size_t kMaxStdinText = 4096;
ProcessResult RunProcessWithInput(const std::vector<std::string>& argv, const std::optional<std::string>& stdinText,
                                  const std::filesystem::path& stdoutFile, std::chrono::milliseconds timeLimit);

// As RunProcessWithInput, but the tool's standard error is read through a pipe while it runs and
// its last kMaxErrorOutput bytes are kept in errorOutput (what came before them is dropped), so a
// tool that writes without end costs no more memory than that.
inline constexpr std::size_t kMaxErrorOutput = 8192;
ProcessResult RunProcessKeepingErrors(const std::vector<std::string>& argv, const std::optional<std::string>& stdinText,
                                      const std::filesystem::path& stdoutFile, std::chrono::milliseconds timeLimit);

// Kills with SIGKILL the process group of every tool that the calls above have started in this
// process and not yet waited for; for a program that is asked to end while its tools run.
void KillRunningTools();

}  // namespace harlune::platform
