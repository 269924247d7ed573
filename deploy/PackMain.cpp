// Build tool: appends the agent program to the installer stub.
#include <iostream>

#include "deploy/AgentPayload.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "Usage: harlune_pack_installer <installer stub> <agent program> <output>\n";
    return 2;
  }
  try {
    harlune::deploy::PackInstaller(argv[1], argv[2], argv[3]);
    return 0;
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
}
