#pragma once
// The remote runner: what it is asked to do and the ssh/scp commands that do it.
// Arguments: \\host [-h] -u "user" [-c] [-f] program [arguments...]; the password is the first
// line of standard input (used for sudo on the remote host, never on a command line).

#include <string>
#include <vector>

namespace harlune::deploy {

struct TRemoteRunRequest {
  std::string Host;
  std::string UserName;  // the login name: the part after a "domain\" prefix
  std::string Program;   // the local file to copy and run
  std::vector<std::string> Arguments;
};

// Parses the arguments after the program name. Raises with a message on anything it refuses:
// a host that is not a plain host name or address, a user name with other characters than
// letters, digits, '.', '_' and '-', a missing program, a "-p" password option.
TRemoteRunRequest ParseRemoteRunArguments(const std::vector<std::string>& arguments);

// The program's path: as given when it holds a '/', else beside the runner itself.
std::string ResolveProgram(const std::string& program, const std::string& runnerFolder);

// A word quoted for the remote POSIX shell.
std::string ShellQuoted(const std::string& word);

// scp's and ssh's arguments (without the program itself) for copying the program to remoteName
// in the login's home folder and running it there through sudo -S, removing it afterwards.
std::vector<std::string> CopyArguments(const TRemoteRunRequest& request, const std::string& localProgram,
                                       const std::string& remoteName);
std::vector<std::string> RunArguments(const TRemoteRunRequest& request, const std::string& remoteName);

}  // namespace harlune::deploy
