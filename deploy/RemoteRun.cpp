/*
 * Parses the runner's arguments into a TRemoteRunRequest, builds ssh and scp argument lists for
 * copying, running and removing the program, and maps a failed step's exit code and error output
 * to a runner exit code and a one-line message. Both the copy and the run use kSshOptions, which
 * never prompt, learn an unseen host key and refuse a changed one. The cleanup uses shorter
 * timeouts. Failures are classified only by matching phrases in ssh, scp and sudo output; sudo's
 * phrases stay stable because the run command sets the C locale.
 */
#include "deploy/RemoteRun.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

#include "platform/system/PlainHostName.h"
#include "protocol/DeployToolExitCodes.h"

namespace harlune::deploy {

namespace {

std::string WithoutQuotes(const std::string& text) {
  // Removes one enclosing pair only: "\"bob\"" gives bob, while a lone quote character is kept as
  // is.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

bool IsPlainUserName(const std::string& user) {
  // A leading '-' is refused so the name cannot be read as an option by ssh.
  if (user.empty() || user.front() == '-') return false;
  return std::all_of(user.begin(), user.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
  });
}

// A server that answers and then falls silent (during the key exchange, the login or a run) is
// given up after kServerAliveCount unanswered checks, kServerAliveSeconds apart.
constexpr int kServerAliveSeconds = 15;
constexpr int kServerAliveCount = 3;
// BatchMode=yes stops ssh from prompting for anything. accept-new stores an unseen host key but
// refuses one that differs from the stored key.
const std::vector<std::string> kSshOptions{"-o", "BatchMode=yes",
                                           "-o", "ConnectTimeout=30",
                                           "-o", "ServerAliveInterval=" + std::to_string(kServerAliveSeconds),
                                           "-o", "ServerAliveCountMax=" + std::to_string(kServerAliveCount),
                                           "-o", "StrictHostKeyChecking=accept-new"};

bool Holds(const std::string& text, std::initializer_list<const char*> phrases) {
  // A plain substring match of any phrase anywhere in text.
  return std::any_of(phrases.begin(), phrases.end(), [&](const char* phrase) { return text.find(phrase) != std::string::npos; });
}

// What ssh says when the server stopped answering its checks: "Timeout, server <host> not
// responding." once logged in, "Connection to <host> port <n> timed out" before.
bool StoppedAnswering(const std::string& errors) {
  if (Holds(errors, {"Timeout, server "})) return true;
  for (std::size_t start = 0; start < errors.size();) {
    const auto end = std::min(errors.find('\n', start), errors.size());
    const std::string_view line(errors.data() + start, end - start);
    // Matched per line, requiring "Connection to " at the line start, so ssh's generic "Connection
    // timed out" is not taken as a silent server.
    if (line.rfind("Connection to ", 0) == 0 && line.find(" timed out") != std::string_view::npos) return true;
    start = end + 1;
  }
  return false;
}

// ssh's own failures: it exits with 255 and says why on standard error.
int ConnectionFailureCode(TRemoteStep step, const std::string& errors) {
  namespace code = protocol::exitcode;
  // Checked first: a changed key also produces "Host key verification failed.", which would
  // otherwise be classed as an unknown key.
  if (Holds(errors, {"REMOTE HOST IDENTIFICATION HAS CHANGED", "has changed and you have requested strict checking"})) {
    return code::RemoteHostKeyChanged;
  }
  if (Holds(errors, {"Host key verification failed."})) return code::RemoteHostKeyUnknown;
  if (Holds(errors, {"Permission denied ("})) return code::RemoteLoginRefused;
  // Checked before the unreachable phrases, so a host that answered and then fell silent gets its
  // own code.
  if (StoppedAnswering(errors)) return code::RemoteHostStoppedAnswering;
  if (Holds(errors, {"Could not resolve hostname", "Connection refused", "Connection timed out", "No route to host",
                     "Network is unreachable"})) {
    return code::RemoteHostUnreachable;
  }
  // Anything unrecognized falls back to a generic failure of the step that ran.
  return step == TRemoteStep::Copy ? code::RemoteCopyFailed : code::RemoteConnectionFailed;
}

// The fingerprint line that follows ssh's "The fingerprint for the ... key sent by the remote host is".
std::string ShownKey(const std::string& errors) {
  const auto intro = errors.find("key sent by the remote host is");
  if (intro == std::string::npos) return {};
  const auto start = errors.find('\n', intro);
  if (start == std::string::npos) return {};
  const auto end = errors.find('\n', start + 1);
  // Takes the whole line after the intro, or the rest of the text when no newline follows.
  std::string key = errors.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
  while (!key.empty() && (key.back() == '.' || key.back() == '\r')) key.pop_back();
  // Accepts only a short string of letters, digits and ':', '+', '/', '='. Anything else yields
  // empty, and the failure line then omits the key.
  const bool plain = !key.empty() && key.size() < 100 && std::all_of(key.begin(), key.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == ':' || c == '+' || c == '/' || c == '=';
  });
  return plain ? key : std::string();
}

}  // namespace

TRemoteRunRequest ParseRemoteRunArguments(const std::vector<std::string>& arguments) {
  TRemoteRunRequest request;
  std::size_t index = 0;
  // The first argument must start with two backslashes: \\pc1 gives Host pc1.
  if (arguments.empty() || arguments[0].rfind("\\\\", 0) != 0) throw std::runtime_error("The first argument must be \\\\host");
  request.Host = arguments[index++].substr(2);
  if (!platform::IsPlainHostName(request.Host)) throw std::runtime_error("Not a plain host name or address: " + request.Host);
  for (; index < arguments.size(); ++index) {
    const std::string& word = arguments[index];
    // -h and -f are accepted and ignored.
    if (word == "-h" || word == "-f") continue;
    if (word == "-c") {
      request.Copy = true;
      continue;
    }
    // Refuses -p both as its own word and as "-p secret" in one word.
    if (word == "-p" || word.rfind("-p ", 0) == 0) {
      throw std::runtime_error("The password is read from standard input, not from the command line");
    }
    if (word == "-u" || word.rfind("-u ", 0) == 0) {
      // Accepts "-u" followed by the next argument, or "-u name" in one word (the name starts
      // after the space). For example, -u "DOM\bob" gives DOM\bob and then bob.
      std::string value = word.size() > 2 ? word.substr(3) : (index + 1 < arguments.size() ? arguments[++index] : "");
      value = WithoutQuotes(value);
      const auto slash = value.find_last_of('\\');
      request.UserName = slash == std::string::npos ? value : value.substr(slash + 1);
      continue;
    }
    // The first other word ends the options; it is the program, and everything after it becomes
    // its arguments unchanged.
    break;
  }
  if (!IsPlainUserName(request.UserName)) throw std::runtime_error("Missing or unusable user name (-u \"domain\\user\")");
  if (index >= arguments.size()) throw std::runtime_error("No program given to run");
  request.Program = WithoutQuotes(arguments[index++]);
  if (request.Program.empty()) throw std::runtime_error("No program given to run");
  // A copied program may be relative, since ResolveProgram resolves it locally.
  if (!request.Copy && request.Program.front() != '/') {
    throw std::runtime_error("A program that is not copied (-c) must be given by its absolute path on the remote host");
  }
  request.Arguments.assign(arguments.begin() + static_cast<std::ptrdiff_t>(index), arguments.end());
  return request;
}

std::string ResolveProgram(const std::string& program, const std::string& runnerFolder) {
  // For example, "agent" with "/opt/r" gives "/opt/r/agent".
  if (program.find('/') != std::string::npos) return program;
  return runnerFolder + "/" + program;
}

std::string ShellQuoted(const std::string& word) {
  std::string quoted = "'";
  // Each ' becomes '\'' (close the quote, an escaped quote, reopen): it's gives 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::vector<std::string> CopyArguments(const TRemoteRunRequest& request, const std::string& localProgram,
                                       const std::string& remoteName) {
  std::vector<std::string> argv(kSshOptions);
  // -O selects scp's legacy protocol, and "--" ends option parsing. The relative remoteName lands
  // in the login's home folder.
  argv.insert(argv.end(), {"-O", "--", localProgram, request.UserName + "@" + request.Host + ":" + remoteName});
  return argv;
}

namespace {

// The clean-up after a failed step is short: a host that stopped answering is given up sooner.
const std::vector<std::string> kCleanUpSshOptions{"-o", "BatchMode=yes",
                                                  "-o", "ConnectTimeout=10",
                                                  "-o", "ServerAliveInterval=5",
                                                  "-o", "ServerAliveCountMax=2",
                                                  "-o", "StrictHostKeyChecking=accept-new"};

std::vector<std::string> RemoteCommand(const TRemoteRunRequest& request, const std::string& command,
                                       const std::vector<std::string>& options = kSshOptions) {
  std::vector<std::string> argv(options);
  // "--" keeps the host from being read as an option; command is passed to the remote shell as one
  // word.
  argv.insert(argv.end(), {"-l", request.UserName, "--", request.Host, command});
  return argv;
}

}  // namespace

std::vector<std::string> RemoveCopyArguments(const TRemoteRunRequest& request, const std::string& remoteName) {
  // rm -f reports no error when the copy is already gone.
  return RemoteCommand(request, "rm -f " + ShellQuoted(remoteName), kCleanUpSshOptions);
}

std::vector<std::string> RunArguments(const TRemoteRunRequest& request, const std::string& remoteName) {
  // sudo's messages in the C locale, so that a refused password reads the same on every host.
  const std::string sudo = "LC_ALL=C sudo -S -p '' ";
  // sudo -S reads the password from standard input, and -p '' prints no prompt onto the error
  // output. A copy is made executable by its owner only and run as ./name from the home folder.
  std::string command = request.Copy ? "chmod 700 " + ShellQuoted(remoteName) + " && " + sudo + "./" + ShellQuoted(remoteName)
                                     : sudo + ShellQuoted(request.Program);
  for (const auto& argument : request.Arguments) command += " " + ShellQuoted(argument);
  // The program's status is saved in rc before rm, so the runner sees the program's exit code and
  // not rm's.
  if (request.Copy) command += "; rc=$?; rm -f " + ShellQuoted(remoteName) + "; exit $rc";
  return RemoteCommand(request, command);
}

int RemoteFailureCode(TRemoteStep step, int exitCode, const std::string& errorOutput) {
  namespace code = protocol::exitcode;
  if (exitCode == 0) return code::Done;
  // scp's own protocol ends with its own exit code when ssh under it fails: what ssh said counts.
  if (exitCode == 255 || exitCode < 0 || step == TRemoteStep::Copy) return ConnectionFailureCode(step, errorOutput);
  if (Holds(errorOutput, {"incorrect password attempt", "Sorry, try again.", "no password was provided",
                          "a password is required"})) {
    return code::RemoteSudoRefusedPassword;
  }
  // A refusal of this one program under sudo, distinct from the login being refused sudo
  // altogether (below).
  if (Holds(errorOutput, {"is not allowed to execute"})) return code::RemoteSudoCommandNotAllowed;
  if (Holds(errorOutput, {"is not in the sudoers file", "is not allowed to run sudo", "may not run sudo",
                          "sudo: command not found", "sudo: not found"})) {
    return code::RemoteSudoNotAllowed;
  }
  return code::RemoteProgramFailed;
}

std::string RemoteFailureLine(int code, const std::string& host, int exitCode, const std::string& errorOutput) {
  namespace c = protocol::exitcode;
  switch (code) {
    case c::RemoteHostKeyUnknown:
      return "the host key of " + host + " is not known and could not be learnt";
    case c::RemoteHostKeyChanged: {
      const std::string key = ShownKey(errorOutput);
      return "the host key of " + host + " has changed" + (key.empty() ? "" : " (it now shows " + key + ")") +
             ": refused; remove the old key from known_hosts only when the PC was set up again";
    }
    case c::RemoteHostUnreachable:
      return host + " cannot be reached over ssh";
    case c::RemoteLoginRefused:
      return "login refused by " + host;
    case c::RemoteSudoRefusedPassword:
      return "sudo on " + host + " refused the password";
    case c::RemoteSudoNotAllowed:
      return "the login may not use sudo on " + host;
    case c::RemoteSudoCommandNotAllowed:
      return "the login may not run the program with sudo on " + host;
    case c::RemoteCopyFailed:
      return "unable to copy the program to " + host;
    case c::RemoteConnectionFailed:
      return "the ssh connection to " + host + " failed";
    case c::RemoteHostStoppedAnswering:
      // With 15 s and 3 checks, the message says 45 s.
      return host + " answered over ssh and then stopped answering: given up after " +
             std::to_string(kServerAliveSeconds * kServerAliveCount) + " s of silence";
    case c::RemotePasswordTooLong:
      return "the password is longer than the " + std::to_string(protocol::exitcode::kMaxSudoPasswordBytes) +
             " characters that sudo reads: nothing was copied to " + host;
    // Also covers RemoteProgramFailed and any unlisted code, reporting the raw exit code.
    default:
      return "the program ended on " + host + " with exit code " + std::to_string(exitCode);
  }
}

}  // namespace harlune::deploy
