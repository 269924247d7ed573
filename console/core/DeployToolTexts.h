#pragma once
// The plain texts for the exit codes of the agent installer and the remote tool, and the other
// texts of a deployment that went wrong.

#include <string>

namespace harlune::core {

// What an exit code of "HLAgentSetup.exe" means; -1 for a run that was stopped.
std::string SetupExitText(int exitCode);

// What an exit code of "psexec.exe" means for host; -1 for a run that was stopped.
std::string RemoteToolExitText(int exitCode, const std::string& host);

inline constexpr const char* kRootRightsNeededText =
    "Root rights are needed to install or upgrade the Harlune Agent on this PC: run the console as root, or "
    "install polkit's pkexec (Debian package pkexec) so that the console can ask for them";

// What a remote installation needs and how a PC's ssh host key is met, for the wizard's remote page.
inline constexpr const char* kRemoteInstallNoteText =
    "The PC is reached over ssh with the ssh key of this PC's user; the login needs sudo rights, and the password "
    "is the one sudo asks for. The first connection to a PC learns its ssh host key; a PC whose host key has "
    "changed since is refused.";

}  // namespace harlune::core
