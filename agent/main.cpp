// HarluneAgent: the agent service program. "--install"/"-i" and "--uninstall"/"-u" manage its
// systemd unit; "--run"/"-r" runs the agent in the foreground until SIGTERM or SIGINT.

#include <malloc.h>
#include <signal.h>
#include <systemd/sd-daemon.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "agent/HarluneAgentDaemon.h"
#include "platform/system/ServiceUnit.h"

namespace {

using harlune::agent::THarluneAgentDaemon;

constexpr const char* kApplicationTitle = "Daemon application";
// How long a stop waits for the checks under way before it ends without them.
constexpr std::chrono::milliseconds kChecksStopLimit{1000};
constexpr int kOwnMappingBytes = 128 * 1024;
constexpr int kAllocatorArenas = 4;

enum class Switch { None, Install, Uninstall, Run, Unknown };

Switch ParseSwitch(int argc, char** argv) {
  if (argc < 2) return Switch::None;
  const std::string_view word = argv[1];
  if (word == "--install" || word == "-i") return Switch::Install;
  if (word == "--uninstall" || word == "-u") return Switch::Uninstall;
  if (word == "--run" || word == "-r") return Switch::Run;
  return Switch::Unknown;
}

void PrintUsage(std::ostream& out) {
  out << kApplicationTitle << " - Harlune Agent Service\n"
      << "Usage: HarluneAgent --install | -i     write and enable the systemd unit HlAgent.service\n"
      << "       HarluneAgent --uninstall | -u   disable and remove it\n"
      << "       HarluneAgent --run | -r         run the agent in the foreground until SIGTERM\n";
}

// Runs the agent until SIGTERM or SIGINT. The signals are blocked in every thread and taken
// here with sigwait, so no work is done in a signal handler.
int Run() {
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);  // before any thread starts, so all inherit it
  signal(SIGPIPE, SIG_IGN);
  // Large blocks (a request of a megabyte) get mappings of their own, which go back to the
  // system when freed: left to itself the allocator raises this threshold after the first such
  // block is freed, and a burst of large requests then stays in its arenas after the load.
  mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
  // A few arenas for all threads instead of one for nearly each of the workers, which each kept
  // what their checks had freed.
  mallopt(M_ARENA_MAX, kAllocatorArenas);

  THarluneAgentDaemon daemon;
  if (!daemon.DataModuleStart()) {
    std::cerr << "The agent's listener did not start\n";
    return 1;
  }
  sd_notify(0, "READY=1");
  int received = 0;
  sigwait(&stopSignals, &received);
  sd_notify(0, "STOPPING=1");
  if (!daemon.DataModuleStopWithin(kChecksStopLimit)) {
    // Checks still waiting on the network or a tool are abandoned with the process.
    std::_Exit(0);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    switch (ParseSwitch(argc, argv)) {
      case Switch::Install:
        harlune::platform::InstallAgentService(std::filesystem::read_symlink("/proc/self/exe"), std::cout);
        return 0;
      case Switch::Uninstall:
        harlune::platform::UninstallAgentService(std::cout);
        return 0;
      case Switch::Run:
        return Run();
      case Switch::None:
        PrintUsage(std::cout);
        return 0;
      case Switch::Unknown:
        std::cerr << "Unknown switch " << argv[1] << "\n";
        PrintUsage(std::cerr);
        return 2;
    }
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
  }
  return 1;
}
