#pragma once
// The remote runner: what it is asked to do and the ssh/scp commands that do it.
// Arguments: \\host [-h] -u "user" [-c] [-f] program [arguments...]; the password is the first
// line of standard input (used for sudo on the remote host, never on a command line). With -c the
// local program is copied to the remote host and run there; without it the remote host's own
// program (an absolute path) is run.

#include <string>
#include <vector>

namespace harlune::deploy {

struct TRemoteRunRequest {
  std::string Host;
  std::string UserName;  // the login name: the part after a "domain\" prefix
  std::string Program;   // with Copy the local file to copy and run, else the remote host's program
  std::vector<std::string> Arguments;
  bool Copy = false;     // -c
};

// Parses the arguments after the program name. Raises with a message on anything it refuses:
// a host that is not a plain host name or address, a user name with other characters than
// letters, digits, '.', '_' and '-', a missing program, a "-p" password option, a program to run
// without copying that is no absolute path.
TRemoteRunRequest ParseRemoteRunArguments(const std::vector<std::string>& arguments);

// The program's path: as given when it holds a '/', else beside the runner itself.
std::string ResolveProgram(const std::string& program, const std::string& runnerFolder);

// A word quoted for the remote POSIX shell.
std::string ShellQuoted(const std::string& word);

// scp's and ssh's arguments (without the program itself) for copying the program to remoteName
// in the login's home folder (scp's own protocol, so the host needs no sftp server) and running
// it there through sudo -S, removing it afterwards; without Copy the remote program itself runs
// through sudo -S (remoteName is not used). A host key that ssh has never seen is learnt at the
// first contact; a key other than the learnt one is refused.
std::vector<std::string> CopyArguments(const TRemoteRunRequest& request, const std::string& localProgram,
                                       const std::string& remoteName);
std::vector<std::string> RunArguments(const TRemoteRunRequest& request, const std::string& remoteName);
// ssh's arguments for removing the copy after a step that failed.
std::vector<std::string> RemoveCopyArguments(const TRemoteRunRequest& request, const std::string& remoteName);

// Which step failed: copying the program (scp) or running it (ssh).
enum class TRemoteStep { Copy, Run };

// The runner's exit code (protocol/DeployToolExitCodes.h) for a step that ended with exitCode and
// wrote errorOutput on standard error; 0 for exit code 0.
int RemoteFailureCode(TRemoteStep step, int exitCode, const std::string& errorOutput);

// The runner's own line for a failure: what went wrong, naming the host (and the key that a
// host with a changed key now shows, as ssh printed it).
std::string RemoteFailureLine(int code, const std::string& host, int exitCode, const std::string& errorOutput);

}  // namespace harlune::deploy
