// HLAgentSetup.exe: installs or upgrades the Harlune Agent service on this PC from the agent
// program it carries. "/VERYSILENT" prints nothing but errors; without it the steps are shown.
// "/CHECK" only checks that an installation could run here (rights, safe folders and links, plain
// files at the names it replaces) and writes nothing. It never asks anything.
// Exit codes: protocol/DeployToolExitCodes.h.

#include <sys/stat.h>

#include <iostream>
#include <sstream>
#include <string>

#include "deploy/AgentInstaller.h"
#include "deploy/AgentPayload.h"
#include "protocol/DeployToolExitCodes.h"

int main(int argc, char** argv) {
  namespace code = harlune::protocol::exitcode;
  ::umask(022);  // the caller's umask must not open what is installed to others
  bool silent = false;
  bool checkOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "/VERYSILENT" || word == "/SILENT") {
      silent = true;
    } else if (word == "/CHECK") {
      checkOnly = true;
    } else {
      std::cerr << "HLAgentSetup: unknown argument " << word << "\nUsage: HLAgentSetup.exe [/VERYSILENT] [/CHECK]\n";
      return code::SetupUnknownArgument;
    }
  }
  try {
    if (checkOnly) {
      harlune::deploy::CheckInstallation(harlune::deploy::InstallFolder());
      return code::Done;
    }
    const std::string program = harlune::deploy::ReadPayload("/proc/self/exe");
    std::ostringstream quiet;
    harlune::deploy::InstallAgent(program, harlune::deploy::InstallFolder(), silent ? quiet : std::cout);
    if (!silent) std::cout << "Harlune Agent installed\n";
    return code::Done;
  } catch (const std::exception& error) {
    std::cerr << "HLAgentSetup: " << error.what() << "\n";
    return code::SetupFailed;
  }
}
