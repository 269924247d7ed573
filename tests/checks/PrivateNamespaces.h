#pragma once
// Runs a piece of a test on a thread of its own inside private namespaces: a mount namespace whose
// /etc/hosts holds the test's own lines (the machine's file is left alone) and, where asked, a
// network namespace of its own with its loopback up. Name lookups and sockets of that thread, and of
// the threads and processes it starts, see only these.

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace harlune::agent::testing {

enum class OwnNetwork { No, Yes };

// Empty when body ran; else why the namespaces could not be made (the test then skips).
inline std::string InPrivateNamespaces(const std::string& hostsLines, OwnNetwork network,
                                       const std::function<void()>& body) {
  std::string why;
  std::thread([&] {
    const int kinds = CLONE_NEWNS | (network == OwnNetwork::Yes ? CLONE_NEWNET : 0);
    if (::unshare(kinds) != 0) {
      why = std::string("no private namespaces: ") + std::strerror(errno);
      return;
    }
    char file[] = "/tmp/hl-hosts-XXXXXX";
    const int fd = ::mkstemp(file);
    const bool written =
        fd >= 0 && ::write(fd, hostsLines.data(), hostsLines.size()) == static_cast<ssize_t>(hostsLines.size());
    if (fd >= 0) ::close(fd);
    const bool mounted = written && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                         ::mount(file, "/etc/hosts", nullptr, MS_BIND, nullptr) == 0;
    const int mountError = errno;
    ::unlink(file);  // the mount keeps it
    if (!mounted) {
      why = std::string("cannot bind-mount a hosts file: ") + std::strerror(mountError);
      return;
    }
    if (network == OwnNetwork::Yes && std::system("ip link set lo up") != 0) {
      why = "cannot bring up the loopback of a private network";
      return;
    }
    body();
  }).join();
  return why;
}

}  // namespace harlune::agent::testing
