#include "deploy/RemoteRun.h"

#include <algorithm>
#include <stdexcept>

#include "console/core/DeploymentRules.h"

namespace harlune::deploy {

namespace {

std::string WithoutQuotes(const std::string& text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

bool IsPlainUserName(const std::string& user) {
  if (user.empty() || user.front() == '-') return false;
  return std::all_of(user.begin(), user.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
  });
}

const std::vector<std::string> kSshOptions{"-o", "BatchMode=yes", "-o", "ConnectTimeout=30"};

}  // namespace

TRemoteRunRequest ParseRemoteRunArguments(const std::vector<std::string>& arguments) {
  TRemoteRunRequest request;
  std::size_t index = 0;
  if (arguments.empty() || arguments[0].rfind("\\\\", 0) != 0) throw std::runtime_error("The first argument must be \\\\host");
  request.Host = arguments[index++].substr(2);
  if (!core::IsPlainHostName(request.Host)) throw std::runtime_error("Not a plain host name or address: " + request.Host);
  for (; index < arguments.size(); ++index) {
    const std::string& word = arguments[index];
    if (word == "-h" || word == "-c" || word == "-f") continue;
    if (word == "-p" || word.rfind("-p ", 0) == 0) {
      throw std::runtime_error("The password is read from standard input, not from the command line");
    }
    if (word == "-u" || word.rfind("-u ", 0) == 0) {
      std::string value = word.size() > 2 ? word.substr(3) : (index + 1 < arguments.size() ? arguments[++index] : "");
      value = WithoutQuotes(value);
      const auto slash = value.find_last_of('\\');
      request.UserName = slash == std::string::npos ? value : value.substr(slash + 1);
      continue;
    }
    break;
  }
  if (!IsPlainUserName(request.UserName)) throw std::runtime_error("Missing or unusable user name (-u \"domain\\user\")");
  if (index >= arguments.size()) throw std::runtime_error("No program given to run");
  request.Program = WithoutQuotes(arguments[index++]);
  if (request.Program.empty()) throw std::runtime_error("No program given to run");
  request.Arguments.assign(arguments.begin() + static_cast<std::ptrdiff_t>(index), arguments.end());
  return request;
}

std::string ResolveProgram(const std::string& program, const std::string& runnerFolder) {
  if (program.find('/') != std::string::npos) return program;
  return runnerFolder + "/" + program;
}

std::string ShellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::vector<std::string> CopyArguments(const TRemoteRunRequest& request, const std::string& localProgram,
                                       const std::string& remoteName) {
  std::vector<std::string> argv(kSshOptions);
  argv.insert(argv.end(), {"-p", "--", localProgram, request.UserName + "@" + request.Host + ":" + remoteName});
  return argv;
}

std::vector<std::string> RunArguments(const TRemoteRunRequest& request, const std::string& remoteName) {
  std::string command = "chmod 700 " + ShellQuoted(remoteName) + " && sudo -S -p '' ./" + ShellQuoted(remoteName);
  for (const auto& argument : request.Arguments) command += " " + ShellQuoted(argument);
  command += "; rc=$?; rm -f " + ShellQuoted(remoteName) + "; exit $rc";
  std::vector<std::string> argv(kSshOptions);
  argv.insert(argv.end(), {"-l", request.UserName, "--", request.Host, command});
  return argv;
}

}  // namespace harlune::deploy
