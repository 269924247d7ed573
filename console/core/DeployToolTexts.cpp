/*
 * Maps exit codes of the agent installer and of the remote tool to readable texts. Codes not
 * listed fall to a default that names the number.
 */
#include "console/core/DeployToolTexts.h"

#include "protocol/DeployToolExitCodes.h"

namespace harlune::core {

namespace code = protocol::exitcode;

std::string SetupExitText(int exitCode) {
  switch (exitCode) {
    case code::SetupFailed:
      return "the installation failed; the old installation was kept";
    case code::SetupUnknownArgument:
      return "the installer did not understand its arguments";
    case 126:  // pkexec: the user dismissed the prompt
      return "root rights were not given";
    case 127:  // pkexec: not authorised, or no way to ask
      return "root rights could not be obtained";
    case -1:
      return "the installer did not finish in time and was stopped";
    // Any other code, for example 5, gives "the installer ended with exit code 5".
    default:
      return "the installer ended with exit code " + std::to_string(exitCode);
  }
}

std::string RemoteToolExitText(int exitCode, const std::string& host) {
  // The remote codes come from the shared exit-code header. Texts about one machine put host at
  // their start or inside them, and the others leave it out.
  switch (exitCode) {
    case code::RemoteInvalidName:
      return "the host or user name is not valid";
    case code::RemoteProgramFailed:
      return "the installer failed on " + host;
    case code::RemoteHostKeyUnknown:
      return "the host key of " + host + " is not known";
    case code::RemoteHostKeyChanged:
      return "the host key of " + host + " has changed - refused";
    case code::RemoteHostUnreachable:
      return host + " cannot be reached over ssh";
    case code::RemoteLoginRefused:
      return "login refused";
    case code::RemoteSudoRefusedPassword:
      return "sudo refused the password";
    case code::RemoteSudoNotAllowed:
      return "the login may not use sudo on " + host;
    case code::RemoteSudoCommandNotAllowed:
      return "the login may not run the installer with sudo on " + host;
    case code::RemoteCopyFailed:
      return "unable to copy the installer to " + host;
    case code::RemoteConnectionFailed:
      return "the ssh connection to " + host + " failed";
    case code::RemoteToolMissing:
      return "ssh, scp or the installer is missing on this PC";
    case code::RemoteHostStoppedAnswering:
      return host + " stopped answering over ssh";
    case code::RemotePasswordTooLong:
      // The byte limit is printed from the shared protocol constant, so the text always matches
      // it.
      return "the password is longer than the " + std::to_string(code::kMaxSudoPasswordBytes) +
             " characters that sudo reads";
    case -1:
      return "psexec.exe did not finish in time and was stopped";
    default:
      // As for the installer, an unlisted code such as 5 gives "psexec.exe ended with exit code
      // 5".
      return "psexec.exe ended with exit code " + std::to_string(exitCode);
  }
}

}  // namespace harlune::core
