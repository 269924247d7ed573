#pragma once
// The exit codes of the two programs that the console starts to deploy the agent: the installer
// "HLAgentSetup.exe" and the remote runner "psexec.exe". The console turns each into a plain text.

#include <cstddef>

namespace harlune::protocol::exitcode {

inline constexpr int Done = 0;

// The installer. On any failure the old installation is left as it was.
inline constexpr int SetupFailed = 1;
inline constexpr int SetupUnknownArgument = 2;

// The remote runner.
inline constexpr int RemoteInvalidName = 2;         // the host or user name is not valid, or an argument is missing
inline constexpr int RemoteProgramFailed = 3;       // the program ran on the remote host and failed
inline constexpr int RemoteHostKeyUnknown = 10;     // ssh does not know the host key and may not learn it
inline constexpr int RemoteHostKeyChanged = 11;     // the host shows another key than the one ssh learnt
inline constexpr int RemoteHostUnreachable = 12;    // the name does not resolve or nothing answers on the ssh port
inline constexpr int RemoteLoginRefused = 13;       // the ssh server refused the login
inline constexpr int RemoteSudoRefusedPassword = 14;
inline constexpr int RemoteSudoNotAllowed = 15;     // the login may not use sudo, or there is no sudo
inline constexpr int RemoteCopyFailed = 16;         // connected, but the program could not be copied
inline constexpr int RemoteConnectionFailed = 17;   // ssh failed for another reason
inline constexpr int RemoteToolMissing = 18;        // ssh, scp or the program to copy is missing on this PC
inline constexpr int RemoteSudoCommandNotAllowed = 19;  // sudo lets the login run other commands, not this one
inline constexpr int RemoteHostStoppedAnswering = 20;  // the ssh server answered and then fell silent
inline constexpr int RemotePasswordTooLong = 21;       // longer than sudo reads (kMaxSudoPasswordBytes)

// sudo reads a password of at most this many bytes and cuts a longer one: such a password is
// refused before anything is copied (sudo's SUDO_CONV_REPL_MAX).
inline constexpr std::size_t kMaxSudoPasswordBytes = 1023;

}  // namespace harlune::protocol::exitcode
